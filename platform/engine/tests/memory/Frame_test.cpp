// A steady frame allocates nothing, however many behaviours it dispatches.
#include "Counting.h"
#include "engine/testing/EngineFixture.h"

namespace {

using namespace engine;

struct Ticks : Behaviour {
    int ticks = 0;
    void Update() override { ++ticks; }
};
struct AllHooks : Ticks {
    void FixedUpdate() override { ++ticks; }
    void LateUpdate() override { ++ticks; }
};
struct Idle : Behaviour {};

class SteadyFrames : public engine::testing::EngineTest {};

TEST_F(SteadyFrames, AllocateNothingFromTenToTenThousandBehaviours) {
    for (int n : {10, 100, 1000, 10000}) {
        SCOPED_TRACE(n);
        std::vector<Handle<Ticks>> ticking;
        for (int i = 0; i < n; ++i) {
            auto go = SceneObject::Create("b");
            if (i % 3 == 0) ticking.push_back(go->AddComponent<Ticks>());
            if (i % 3 == 1) ticking.push_back(go->AddComponent<AllHooks>());
            if (i % 3 == 2) go->AddComponent<Idle>();
        }
        ticking.back()->SetEnabled(false);  // waits for its start in every frame
        Frame(0.02);
        const std::int64_t before = enginememory::g_allocations;
        for (int i = 0; i < 5; ++i) Frame(0.02);  // one fixed step each
        EXPECT_EQ(enginememory::g_allocations - before, 0);
        EXPECT_EQ(ticking.front()->ticks, 6);
        ResetForTests();
    }
}

}  // namespace
