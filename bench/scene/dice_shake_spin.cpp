// A frame of 1,000 loading spinners, 100 dice roll animations and 10 camera shakers, against a
// frame of as many bare behaviours whose frame hook does the same transform, image or camera
// write by hand. Both sets live in one world; while one runs, the other's objects are inactive.
// Rounds alternate (support/Interleave.h); "allocs_per_frame" counts the heap allocations of the
// components' frames.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"
#include "scene/LoadingRotate.h"
#include "scene/MJ_ShaiZiControl.h"
#include "scene/ShakeCamera.h"
#include "support/Baseline.h"
#include "support/CountedAllocations.h"
#include "support/Interleave.h"

using benchsupport::g_allocations;

// Outside the anonymous namespace, so that their virtual hooks stay virtual calls.
namespace scenebench {

using engine::Handle;

// Turns about negative z in its own space. The angle scales with the frame time: a 1/60 step at
// smooth 100 adds about 1.67 per frame.
struct BareSpinner : engine::Behaviour {
    float smooth = 100;
    void Update() override {
        transform()->Rotate(engine::Vector3(0, 0, -1), engine::Time::deltaTime() * smooth,
                            engine::Space::Self);
    }
};

// Picks the sprite from the total time, so it holds no counter of its own. At speed 10 and time
// 0.95 the product 9.5 truncates to 9, and with eight sprites 9 % 8 shows sprite 1. The list must
// not be empty, because the modulo would divide by zero, and image must be set before the first
// frame.
struct BareDice : engine::Behaviour {
    std::vector<Handle<engine::Sprite>> sprites;
    float speed = 10;
    Handle<engine::Image> image;
    void Update() override {
        const auto i = static_cast<std::size_t>(static_cast<int>(engine::Time::time() * speed));
        image->SetSprite(sprites[i % sprites.size()]);
    }
};

// Shakes without end: when the second in left runs out, the view returns to the full rectangle and
// the countdown restarts.
struct BareShaker : engine::Behaviour {
    Handle<engine::Camera> camera;
    // since starts above 1/45 (about 0.022), so the first frame already shakes. After that it
    // restarts from 0, and 1/60 steps pass the limit on every second frame: 0.017 is too little,
    // 0.033 is enough.
    float left = 1.0f, since = 0.03f;
    void Update() override {
        const float dt = engine::Time::deltaTime();
        left -= dt;
        if (left <= 0) {
            camera->rect = engine::Rect(0, 0, 1, 1);
            left = 1.0f;
            since = 0.03f;
            return;
        }
        since += dt;
        if (!(1.0 / 45 < since)) return;
        since = 0;
        // Separate locals fix the order of the two draws, which constructor arguments would leave
        // unspecified. For draws from 0 to 1 each offset lies between -0.005 and 0.035.
        const float r1 = engine::Random::value();
        const float r2 = engine::Random::value();
        camera->rect = engine::Rect(0.005f * (8 * r1 - 1), 0.005f * (8 * r2 - 1), 1, 1);
    }
};

}  // namespace scenebench

namespace {

using engine::Handle;
using engine::SceneObject;
using namespace scenebench;

constexpr int kSpinners = 1000;
constexpr int kDice = 100;
constexpr int kShakers = 10;
constexpr double kFrame = 1.0 / 60;

Handle<SceneObject> Under(const Handle<SceneObject>& parent, const char* name) {
    Handle<SceneObject> go = SceneObject::Create(name);
    go->transform()->SetParent(parent->transform());
    return go;
}

// Keeps each set under one root object, so a single SetActive call per root switches a whole set.
class World {
  public:
    World() {
        clock_ = engine::ResetForTests();
        // The shaker's static state has its own reset, called here and in the destructor beside
        // the engine's.
        scene::ShakeCamera::Reset();
        for (int i = 0; i < 8; ++i)
            sprites_.push_back(engine::Sprite::Create("roll_" + std::to_string(i), 96, 96));
        components_ = SceneObject::Create("Components");
        bare_ = SceneObject::Create("Bare");
        for (int i = 0; i < kSpinners; ++i) {
            Under(components_, "Spinner")->AddComponent<scene::LoadingRotate>();
            Under(bare_, "Spinner")->AddComponent<BareSpinner>();
        }
        for (int i = 0; i < kDice; ++i) {
            Handle<SceneObject> root = Under(components_, "ShaiZi");
            Under(root, "Ani")->AddComponent<engine::Image>()->SetSprite(sprites_[0]);
            Under(root, "Result");
            auto dice = root->AddComponent<scene::MJ_ShaiZiControl>();
            dice->Sprites = sprites_;
            dice->speed = 10;
            dice->Root = root;

            Handle<SceneObject> bareRoot = Under(bare_, "ShaiZi");
            auto bareDice = bareRoot->AddComponent<BareDice>();
            bareDice->sprites = sprites_;
            // Update uses this handle unchecked. Setting it here is early enough, because no frame
            // runs before the first Use call.
            bareDice->image = Under(bareRoot, "Ani")->AddComponent<engine::Image>();
        }
        for (int i = 0; i < kShakers; ++i) {
            Handle<SceneObject> camera = Under(components_, "Camera");
            camera->AddComponent<engine::Camera>();
            camera->AddComponent<scene::ShakeCamera>();
            Handle<SceneObject> bareCamera = Under(bare_, "Camera");
            // The right side of an assignment is evaluated first since C++17, so the camera is
            // added before the shaker.
            bareCamera->AddComponent<BareShaker>()->camera = bareCamera->AddComponent<engine::Camera>();
        }
        // Gives each set three active frames before measuring, and leaves the bare set active.
        Use(true);
        Use(false);
    }
    ~World() {
        engine::ResetForTests();
        scene::ShakeCamera::Reset();
    }

    // Makes one set active, the other inactive; a few frames let everything settle.
    void Use(bool components) {
        // Both sets may be active between these two calls, but no frame is stepped until both are
        // done.
        components_->SetActive(components);
        bare_->SetActive(!components);
        for (int i = 0; i < 3; ++i) Frame();
    }
    void Frame() { engine::StepFrame(*clock_, kFrame); }

  private:
    std::shared_ptr<engine::VirtualClock> clock_;
    std::vector<Handle<engine::Sprite>> sprites_;
    Handle<SceneObject> components_, bare_;
};

void BM_DiceShakersSpinnersFrame(benchmark::State& state) {
    World world;
    long allocations = 0, frames = 0;
    benchsupport::Interleave(
        state, 50,
        [&] {
            // A bomb every frame keeps the shakers shaking.
            scene::ShakeCamera::ZhadanShake();
            // Read after the shake request, so that only allocations inside the frame are counted.
            const long before = g_allocations;
            world.Frame();
            allocations += g_allocations - before;
            ++frames;
        },
        [&] { world.Frame(); }, [&] { world.Use(true); }, [&] { world.Use(false); });
    benchsupport::DescribeBaseline(state, benchsupport::BaselineKind::Peer,
                                   "as many bare behaviours doing the same writes by hand", 1.1);
    // Without any measured frame the counter is 0 instead of a division by zero.
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}

BENCHMARK(BM_DiceShakersSpinnersFrame)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
