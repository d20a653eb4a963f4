#include "host/MessengerHelper.h"

#include "engine/SceneObject.h"
#include "host/Messenger.h"

namespace Kaltrin {

namespace {
engine::Handle<MessengerHelper>& KeeperRef() {
    static engine::Handle<MessengerHelper> keeper;
    return keeper;
}
}  // namespace

void MessengerHelper::EnsureKeeper() {
    engine::Handle<engine::SceneObject> go = engine::SceneObject::Create(kObjectName);
    KeeperRef() = go->AddComponent<MessengerHelper>();
}

void MessengerHelper::ForgetKeeper() {
    engine::Handle<MessengerHelper> keeper = KeeperRef();
    // The shared reference is emptied before the object goes, so code run by the destruction finds
    // no keeper; the local copy still reaches the object.
    KeeperRef().Reset();
    if (keeper) engine::Object::DestroyImmediate(keeper->sceneObject());
}

engine::Handle<MessengerHelper> MessengerHelper::Keeper() {
    return KeeperRef();
}

void MessengerHelper::Awake() {
    engine::Object::KeepAcrossScenes(sceneObject());
}

void MessengerHelper::OnDisable() {
    Messenger::Cleanup();
}

void MessengerHelper::OnApplicationQuit() {
    engine::Object::Destroy(sceneObject());
}

}  // namespace Kaltrin
