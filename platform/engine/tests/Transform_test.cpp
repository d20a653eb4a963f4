#include "engine/testing/EngineFixture.h"

using namespace engine;
using engine::testing::EngineTest;

namespace {

using Transforms = EngineTest;

// Compares component by component without wrapping angles, so 0 and 360 count as different.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Passing false keeps the child's local values, so a new child sits relative to its parent.
Handle<Transform> Child(const Handle<Transform>& parent, const std::string& name) {
    auto t = SceneObject::Create(name)->transform();
    t->SetParent(parent, false);
    return t;
}

TEST_F(Transforms, ChildrenAreOrderedAndFoundByPath) {
    auto panel = SceneObject::Create("Panel")->transform();
    auto sv = Child(panel, "PhraseSV");
    auto viewport = Child(sv, "Viewport");
    auto content = Child(viewport, "Content");
    Child(panel, "EmojiSV");
    EXPECT_EQ(panel->childCount(), 2);
    EXPECT_EQ(panel->GetChild(1)->sceneObject()->GetName(), "EmojiSV");
    EXPECT_EQ(panel->Find("PhraseSV/Viewport/Content"), content);
    // Each path segment must name a direct child of the one before, so leaving out Viewport finds
    // nothing.
    EXPECT_FALSE(panel->Find("PhraseSV/Content"));
    EXPECT_FALSE(panel->Find("Viewport"));  // direct children only
    EXPECT_THROW(panel->GetChild(2), common::IndexOutOfRangeException);
    EXPECT_THROW(panel->GetChild(-1), common::IndexOutOfRangeException);
    EXPECT_EQ(content->root(), panel);
    EXPECT_EQ(content->GetSiblingIndex(), 0);
}

TEST_F(Transforms, SetParentKeepsWorldPlacementOrLocalValues) {
    auto parent = SceneObject::Create("p")->transform();
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    parent->SetLocalScale({2, 2, 2});
    auto kept = SceneObject::Create("k")->transform();
    kept->SetLocalPosition({10, 2, 0});
    kept->SetParent(parent);
    // World offset (0, 2, 0) from the parent, turned back by 90 about Z, is (2, 0, 0); halved by
    // the scale of 2 it gives local (1, 0, 0).
    ExpectNear(kept->position(), {10, 2, 0});
    ExpectNear(kept->localPosition(), {1, 0, 0});
    ExpectNear(kept->lossyScale(), {1, 1, 1});
    ExpectNear(kept->localScale(), {0.5f, 0.5f, 0.5f});
    ExpectNear(kept->eulerAngles(), {0, 0, 0});

    auto plain = SceneObject::Create("q")->transform();
    plain->SetLocalPosition({1, 0, 0});
    plain->SetParent(parent, false);
    ExpectNear(plain->localPosition(), {1, 0, 0});
    // The reverse path: local (1, 0, 0) doubles to (2, 0, 0), turns to (0, 2, 0), and adding the
    // parent's (10, 0, 0) gives (10, 2, 0).
    ExpectNear(plain->position(), {10, 2, 0});
    ExpectNear(plain->lossyScale(), {2, 2, 2});

    // Detaching keeps the world placement by default and leaves only the first object under the
    // parent.
    plain->SetParent(nullptr);
    ExpectNear(plain->position(), {10, 2, 0});
    EXPECT_EQ(parent->childCount(), 1);
}

TEST_F(Transforms, ParentCyclesAreRefused) {
    auto a = SceneObject::Create("a")->transform();
    auto b = Child(a, "b");
    EXPECT_THROW(a->SetParent(b), common::InvalidOperationException);
    EXPECT_THROW(a->SetParent(a), common::InvalidOperationException);
    // A refused call must leave the existing link intact.
    EXPECT_EQ(b->parent(), a);
}

TEST_F(Transforms, RotateInLocalSpace) {
    auto t = SceneObject::Create("spinner")->transform();
    // A tenth of a turn of 100 degrees about (0,0,-1) in ten steps is -100 about Z.
    for (int i = 0; i < 10; ++i) t->Rotate(Vector3(0, 0, -1), 10.0f);
    ExpectNear(t->localEulerAngles(), {0, 0, 260});
    auto d = SceneObject::Create("dial")->transform();
    d->SetLocalEulerAngles({0, 90, 0});
    d->Rotate(Vector3(0, 0, -3.2f));
    // Local Z after a Y turn of 90 is world X: the object turns about its own axis.
    ExpectNear(d->localEulerAngles(), {0, 90, 356.8f}, 1e-3f);
    ExpectNear(d->rotation() * Vector3::forward(), {1, 0, 0});
}

TEST_F(Transforms, EulerAnglesRoundTrip) {
    // X stays short of 90 degrees either way (350 is -10), where the split into three angles is
    // unique; at 90, Y and Z would merge.
    const Vector3 cases[] = {{10, 20, 30}, {350, 45, 5}, {0, 270, 180}, {80, 10, 300}};
    for (Vector3 e : cases) {
        Quaternion q = Quaternion::Euler(e);
        Vector3 back = q.eulerAngles();
        EXPECT_LT(Quaternion::Angle(Quaternion::Euler(back), q), 0.01f) << e.x << "," << e.y << "," << e.z;
        ExpectNear(back, e, 2e-3f);
    }
    // Z applies first, then X, then Y.
    Vector3 v = Quaternion::Euler(90, 90, 0) * Vector3(0, 0, 1);
    // X turns +Z to -Y, which the Y turn leaves alone. Y first would give (1, 0, 0).
    ExpectNear(v, {0, -1, 0});
    Vector3 w = Quaternion::Euler(0, 90, 90) * Vector3(1, 0, 0);
    ExpectNear(w, {0, 1, 0});
}

TEST_F(Transforms, WorldRotationAndPointsComposeThroughParents) {
    auto p = SceneObject::Create("p")->transform();
    p->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    auto c = Child(p, "c");
    c->SetLocalPosition({0, 0, 1});
    ExpectNear(c->position(), {1, 0, 0});
    c->SetRotation(Quaternion::identity());
    // The child's local rotation must undo the parent's 90 about Y, and -90 reads as 270.
    ExpectNear(c->localEulerAngles(), {0, 270, 0});
    ExpectNear(p->InverseTransformPoint(p->TransformPoint({1, 2, 3})), {1, 2, 3});
}

}  // namespace
