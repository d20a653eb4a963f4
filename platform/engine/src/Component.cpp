/*
 * Answers name and transform from the owning scene object; without an owner they are empty and
 * SetName does nothing.
 */
#include "engine/Component.h"
#include "engine/SceneObject.h"

namespace engine {

Handle<Transform> Component::transform() const {
    return owner_ ? owner_->transform() : Handle<Transform>();
}

const std::string& Component::GetName() const {
    static const std::string none;
    return owner_ ? owner_->GetName() : none;
}

void Component::SetName(std::string name) {
    if (owner_) owner_->SetName(std::move(name));
}

}  // namespace engine
