#include "engine/testing/EngineFixture.h"

using namespace engine;
using engine::testing::EngineTest;

namespace {

struct Probe : Behaviour {
    int value = 7;
};

using Handles = EngineTest;

TEST_F(Handles, TestNullOnceTheTargetDiesAndThrowOnUse) {
    auto go = SceneObject::Create("x");
    Handle<Probe> probe = go->AddComponent<Probe>();
    // A handle converts to one of a base type, and both follow the same target, so both must turn
    // null together.
    Handle<Component> asComponent = probe;
    Handle<Transform> t = go->transform();
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->value, 7);
    // Destroying the object takes its components and its transform along, which the three other
    // handles show.
    Object::DestroyImmediate(go);
    for (bool alive : {static_cast<bool>(go), static_cast<bool>(probe), static_cast<bool>(asComponent),
                       static_cast<bool>(t)})
        EXPECT_FALSE(alive);
    EXPECT_EQ(probe.Get(), nullptr);
    EXPECT_TRUE(probe == nullptr);
    EXPECT_THROW((void)probe->value, common::NullReferenceException);
    EXPECT_THROW(go->SetActive(true), common::NullReferenceException);
    EXPECT_THROW((void)*t, common::NullReferenceException);
    // A handle that never had a target throws on use just like one whose target died.
    Handle<SceneObject> empty;
    EXPECT_THROW(empty->transform(), common::NullReferenceException);
    // Destroying what is gone, or nothing, does nothing.
    Object::Destroy(go);
    Object::DestroyImmediate(empty);
}

TEST_F(Handles, CastByDynamicTypeAndCompareByTarget) {
    auto go = SceneObject::Create("x");
    Handle<Component> c = go->AddComponent<Probe>();
    // The static type is Component but the object is a Probe, so casts to Probe and Behaviour
    // succeed and the one to Transform gives an empty handle.
    EXPECT_TRUE(HandleCast<Probe>(c));
    EXPECT_TRUE(HandleCast<Behaviour>(c));
    EXPECT_FALSE(HandleCast<Transform>(c));
    EXPECT_EQ(HandleCast<Probe>(c), go->GetComponent<Probe>());
    EXPECT_FALSE(go->GetComponent<Probe>() == go->transform());
    // Both objects are named "x"; equality goes by target, not by name.
    auto other = SceneObject::Create("x");
    EXPECT_FALSE(go == other);
    // A destroyed target compares equal to null, like every empty handle.
    Object::DestroyImmediate(other);
    EXPECT_TRUE(other == Handle<SceneObject>());
    EXPECT_FALSE(HandleCast<Probe>(Handle<Component>()));
}

TEST_F(Handles, LooseAssetsDieWhenDestroyed) {
    auto sprite = Sprite::Create("s", 4, 2);
    auto text = TextAsset::Create("t", {'h', 'i'});
    EXPECT_EQ(text->text(), "hi");
    EXPECT_EQ(sprite->rect(), Rect(0, 0, 4, 2));
    // Destroy takes effect within the next frame, while DestroyImmediate below needs none.
    Object::Destroy(sprite);
    Frame();
    EXPECT_FALSE(sprite);
    Object::DestroyImmediate(text);
    EXPECT_FALSE(text);
}

// An asset class of another library, handed to the engine like its own.
struct Palette final : Object {
    int colours = 3;
};

TEST_F(Handles, AdoptedAssetsLiveLikeTheEnginesOwn) {
    Handle<Palette> kept = AdoptAsset(std::make_unique<Palette>());
    Handle<Palette> freed = AdoptAsset(std::make_unique<Palette>());
    ASSERT_TRUE(kept && freed);
    EXPECT_EQ(kept->colours, 3);
    Object::DestroyImmediate(freed);
    EXPECT_FALSE(freed);
    EXPECT_TRUE(kept);
    engine::ResetForTests();
    EXPECT_FALSE(kept);
}

TEST_F(Handles, AdoptingRefusesWhatIsNoLooseAsset) {
    EXPECT_THROW(AdoptAsset(std::unique_ptr<Object>()), common::ArgumentNullException);
    // The pointer is typed as Object, so the refusal of components and scene objects has to rest
    // on the dynamic type.
    EXPECT_THROW(AdoptAsset(std::unique_ptr<Object>(std::make_unique<Probe>())), common::ArgumentException);
    EXPECT_THROW(AdoptAsset(std::unique_ptr<Object>(std::make_unique<SceneObject>("x"))),
                 common::ArgumentException);
}

TEST_F(Handles, ResetKillsEverything) {
    auto go = SceneObject::Create("x");
    auto sprite = Sprite::Create("s", 1, 1);
    engine::ResetForTests();
    EXPECT_FALSE(go);
    EXPECT_FALSE(sprite);
    // A reset still leaves an active scene, only with no roots in it.
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
}

}  // namespace
