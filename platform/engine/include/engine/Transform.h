#pragma once
// Placement of a scene object: local position, rotation and scale under an optional parent,
// with ordered children. World values are derived from the chain of parents.
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class Space { World, Self };

class Transform final : public Component {
  public:
    static constexpr const char* kScriptName = "Engine.Transform";

    Handle<Transform> parent() const { return Handle<Transform>(parent_); }
    // Keeps the world placement unless worldPositionStays is false. Throws
    // InvalidOperationException when the new parent is this transform or below it.
    void SetParent(const Handle<Transform>& parent, bool worldPositionStays = true);
    Handle<Transform> root() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    // Throws IndexOutOfRangeException for an index outside [0, childCount).
    Handle<Transform> GetChild(int index) const;
    // Follows a path of direct child names ("PhraseSV/Viewport/Content"); null when a step is missing.
    Handle<Transform> Find(std::string_view path) const;
    int GetSiblingIndex() const;
    bool IsChildOf(const Handle<Transform>& other) const;

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 v) { localPosition_ = v; }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) { localRotation_ = q.normalized(); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 v) { localScale_ = v; }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e); }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    // World scale as the product of the local scales up the chain (exact without skew).
    Vector3 lossyScale() const;

    void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
    void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
    void Rotate(float xAngle, float yAngle, float zAngle) { Rotate(Vector3(xAngle, yAngle, zAngle)); }
    void Translate(Vector3 delta, Space relativeTo = Space::Self);

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    template <class D>
    static void Describe(D& d) {
        d.template base<Component>();
        d.template property<&Transform::parent, static_cast<void (Transform::*)(const Handle<Transform>&)>(
                                                    &Transform::SetParentKeep)>("parent");
        d.template method<&Transform::SetParentKeep, &Transform::SetParent>("SetParent");
        d.template property<&Transform::childCount>("childCount");
        d.template method<&Transform::GetChild>("GetChild");
        d.template method<&Transform::Find>("Find");
        d.template method<&Transform::GetSiblingIndex>("GetSiblingIndex");
        d.template property<&Transform::root>("root");
        d.template property<&Transform::position, &Transform::SetPosition>("position");
        d.template property<&Transform::localPosition, &Transform::SetLocalPosition>("localPosition");
        d.template property<&Transform::rotation, &Transform::SetRotation>("rotation");
        d.template property<&Transform::localRotation, &Transform::SetLocalRotation>("localRotation");
        d.template property<&Transform::eulerAngles, &Transform::SetEulerAngles>("eulerAngles");
        d.template property<&Transform::localEulerAngles, &Transform::SetLocalEulerAngles>(
            "localEulerAngles");
        d.template property<&Transform::localScale, &Transform::SetLocalScale>("localScale");
        d.template property<&Transform::lossyScale>("lossyScale");
        d.template method<&Transform::RotateAxisSelf, &Transform::RotateEulerSelf>("Rotate");
        d.template method<&Transform::TransformPoint>("TransformPoint");
        d.template method<&Transform::InverseTransformPoint>("InverseTransformPoint");
    }

    // Single-signature forms for scripts.
    void SetParentKeep(const Handle<Transform>& parent) { SetParent(parent, true); }
    void RotateAxisSelf(Vector3 axis, float angle) { Rotate(axis, angle, Space::Self); }
    void RotateEulerSelf(Vector3 eulers) { Rotate(eulers, Space::Self); }

  private:
    friend class detail::World;
    friend class SceneObject;

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace engine
