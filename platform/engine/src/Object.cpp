/*
 * Covers the life of engine objects: identity, destruction, moving to the kept scene, and copying.
 * Handles learn of an object's end through a shared cell that the destructor marks. Instantiate
 * sends templates to the description builder and copies live trees itself: CloneTree makes the
 * objects and components and records original and copy in a map, and the fields are copied
 * afterwards with that map. The copy is woken last, once it is complete.
 */
#include "engine/Object.h"
#include "Description.h"
#include "World.h"
#include "engine/Assets.h"
#include "engine/ComponentRegistry.h"

namespace engine {

using detail::World;

namespace {
int NextInstanceId() {
    static int next = 0;
    return ++next;
}
}  // namespace

Object::Object() : instanceId_(NextInstanceId()), cell_(std::make_shared<detail::AliveCell>()) {}
Object::~Object() {
    // The cell is held by shared pointer, so it can outlive the object and still be read by
    // others.
    cell_->alive = false;
}

void Object::Destroy(const Handle<Object>& obj) {
    Object* o = obj.Get();
    if (!o) return;
    if (auto* go = dynamic_cast<SceneObject*>(o)) {
        // A scene object is queued once, however often Destroy is called on it before the queue is
        // worked off.
        if (go->destroyQueued_) return;
        go->destroyQueued_ = true;
    }
    World::Instance().QueueDestroy(obj);
}

void Object::DestroyImmediate(const Handle<Object>& obj) {
    if (Object* o = obj.Get()) World::Instance().DestroyNow(o);
}

void Object::KeepAcrossScenes(const Handle<Object>& obj) {
    Object* o = obj.Get();
    // A dead or empty handle gives null, and both casts of null give null, so it ends at the
    // return below.
    SceneObject* go = dynamic_cast<SceneObject*>(o);
    if (auto* c = dynamic_cast<Component*>(o)) go = c->sceneObject().Get();
    if (!go) return;
    // The whole tree moves, even when the handle names a child or a component deep inside it.
    Transform* root = &go->transformRef();
    while (root->parent().Get()) root = root->parent().Get();
    SceneObject* top = root->sceneObject().Get();
    auto& w = World::Instance();
    if (top->scene().data() == w.keptScene()) return;
    w.RemoveRoot(top);
    w.SetScene(top, w.keptScene());
    w.AddRoot(top);
}

namespace {
// Tells the field copying where references go: those to something inside the copied tree lead to
// its copy, those to anything outside keep their target.
class TreeCopyMap final : public CopyMap {
  public:
    std::unordered_map<Object*, Object*> map;
    Object* Map(Object* original) const override {
        auto it = map.find(original);
        return it == map.end() ? original : it->second;
    }
};

// A copied component, with the registry entry that copies its fields once the tree is made.
struct CopiedComponent {
    const Component* from;
    Component* to;
    const ComponentRegistry::Entry* entry;
};

// Whether the tree under root has more than limit levels, found without recursing.
bool DeeperThan(Transform& root, int limit) {
    // The root is level 1, so with a limit of 100 a chain of 100 objects passes and one of 101
    // does not.
    std::vector<std::pair<Transform*, int>> stack{{&root, 1}};
    while (!stack.empty()) {
        auto [t, depth] = stack.back();
        stack.pop_back();
        if (depth > limit) return true;
        for (int i = 0; i < t->childCount(); ++i) stack.emplace_back(t->GetChild(i).Get(), depth + 1);
    }
    return false;
}

SceneObject* CloneTree(SceneObject& src, Transform* parent, TreeCopyMap& map,
                       std::vector<CopiedComponent>& copied) {
    auto& w = World::Instance();
    std::shared_ptr<detail::SceneData> scene =
        parent ? parent->sceneObject()->scene().data() : w.activeScene();
    SceneObject* copy = w.NewObject(src.GetName(), scene);
    // Entered right after the object is made: if a later step throws, Instantiate finds the root
    // of the half-made copy through this entry.
    map.map[&src] = copy;
    Transform& st = src.transformRef();
    Transform& ct = copy->transformRef();
    map.map[&st] = &ct;
    ct.SetLocalPosition(st.localPosition());
    ct.SetLocalRotation(st.localRotation());
    ct.SetLocalScale(st.localScale());
    if (parent) ct.SetParent(Handle<Transform>(parent), false);
    copy->SetActive(src.activeSelf());
    // Starts after component 0. The new object has a transform of its own, whose values were
    // copied above.
    for (std::size_t i = 1; i < src.componentCount(); ++i) {
        Component* c = src.componentAt(i);
        if (!c->IsAlive()) continue;
        // typeid of the dereferenced pointer gives the actual class of the component, not
        // Component.
        const auto* entry = ComponentRegistry::FindByType(typeid(*c));
        if (!entry)
            throw common::InvalidOperationException(
                std::string("cannot copy a component of unregistered class ") + typeid(*c).name());
        Handle<Component> made = copy->AddComponent(entry->make());
        // The entry was found by the class of the original, so the new component is a Behaviour as
        // well.
        if (auto* b = dynamic_cast<Behaviour*>(c)) static_cast<Behaviour&>(*made).SetEnabled(b->enabled());
        map.map[c] = made.Get();
        // Fields wait until the tree is complete, as a component may refer to a sibling that has
        // no copy yet.
        copied.push_back({c, made.Get(), entry});
    }
    for (int i = 0; i < st.childCount(); ++i) CloneTree(*st.GetChild(i)->sceneObject(), &ct, map, copied);
    return copy;
}
}  // namespace

Handle<SceneObject> Object::Instantiate(const Handle<Object>& original) {
    return Instantiate(original, nullptr);
}

Handle<SceneObject> Object::Instantiate(const Handle<Object>& original, const Handle<Transform>& parent) {
    Object* o = original.Get();
    if (!o) throw common::ArgumentException("The Object you want to instantiate is null.");
    if (auto* t = dynamic_cast<Template*>(o)) return detail::InstantiateTemplate(*t, parent.Get());
    SceneObject* src = dynamic_cast<SceneObject*>(o);
    // Given a component, the copy is made of its whole scene object with all children.
    if (auto* c = dynamic_cast<Component*>(o)) src = c->sceneObject().Get();
    if (!src) throw common::ArgumentException("only templates and scene objects can be instantiated");
    // Checked before anything is made, because CloneTree recurses once per level.
    if (DeeperThan(src->transformRef(), detail::kMaxObjectDepth))
        throw common::InvalidOperationException("'" + src->GetName() +
                                                "' cannot be copied: its objects are nested deeper than " +
                                                std::to_string(detail::kMaxObjectDepth) + " levels");
    auto& w = World::Instance();
    TreeCopyMap map;
    std::vector<CopiedComponent> copied;
    SceneObject* copy = nullptr;
    w.BeginBuild();
    try {
        copy = CloneTree(*src, parent.Get(), map, copied);
        // The map is complete now, so references in either direction within the tree find their
        // copies.
        for (const auto& p : copied) p.entry->copyFields(*p.from, *p.to, map);
    } catch (...) {
        w.EndBuild();
        // The tree may be half made; the original's copy is its root.
        if (auto it = map.map.find(src); it != map.map.end())
            w.DestroyObjectNow(static_cast<SceneObject*>(it->second));
        throw;
    }
    w.EndBuild();
    // Runs after EndBuild and before the waking, so the active state is settled when components
    // wake.
    w.RefreshActive(copy);
    w.WakeTree(copy);
    return Handle<SceneObject>(copy);
}

}  // namespace engine
