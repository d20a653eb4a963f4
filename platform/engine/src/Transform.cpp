/*
 * Stores position, rotation and scale relative to the parent and computes world values by
 * following the parent chain on each call, with no cache to keep up to date. Setters that take
 * world values convert them into the parent's space first. SetParent also maintains the child and
 * root lists, the subtree's scene and its active state, so the links must not be changed without
 * those steps.
 */
#include <algorithm>

#include "World.h"
#include "engine/Transform.h"

namespace engine {

using detail::World;

namespace {
// An axis scaled to 0 can't be undone; 0 is returned so that no infinity or NaN spreads through
// later transforms.
float SafeDiv(float a, float b) {
    return b == 0 ? 0 : a / b;
}
Vector3 SafeDiv(Vector3 a, Vector3 b) {
    return {SafeDiv(a.x, b.x), SafeDiv(a.y, b.y), SafeDiv(a.z, b.z)};
}
}  // namespace

void Transform::SetParent(const Handle<Transform>& parentHandle, bool worldPositionStays) {
    Transform* newParent = parentHandle.Get();
    if (newParent == parent_) return;
    // Climbs from the new parent: meeting this transform on the way would mean a cycle, and the
    // loops that follow parents would never end.
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this)
            throw common::InvalidOperationException(
                "a transform cannot become a child of itself or of its own child");
    auto& w = World::Instance();
    // World values depend on the old parent chain, so they must be read before the links change.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();

    if (parent_)
        std::erase(parent_->children_, this);
    else
        w.RemoveRoot(owner_);
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
        // The whole subtree moves to the parent's scene. This comes after RemoveRoot, which needs
        // the old scene to find the right list.
        w.SetScene(owner_, parent_->owner_->scene_);
    } else {
        // A detached object becomes the last root of the scene it already belonged to.
        w.AddRoot(owner_);
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // A world scale of 6 under a parent with scale 2 becomes a local scale of 3. Without
        // worldPositionStays the local values are kept and the object moves with its new parent.
        localScale_ = parent_ ? SafeDiv(worldScale, parent_->lossyScale()) : worldScale;
    }
    // The new ancestors may be inactive where the old ones were active, or the reverse.
    w.RefreshActive(owner_);
}

Handle<Transform> Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return Handle<Transform>(const_cast<Transform*>(t));
}

Handle<Transform> Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw common::IndexOutOfRangeException("Transform child out of bounds");
    return Handle<Transform>(children_[static_cast<std::size_t>(index)]);
}

Handle<Transform> Transform::Find(std::string_view path) const {
    const Transform* t = this;
    std::size_t start = 0;
    while (t && start <= path.size()) {
        // Takes one path segment per turn. For "Arm/Hand", end is 3 and then 8, so start goes from
        // 0 to 4 to 9, past the size of 8, and the loop ends. Among children of the same name the
        // first is taken; a segment without a match makes t null, which ends the search.
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto seg = path.substr(start, end - start);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->owner_->GetName() == seg) {
                next = c;
                break;
            }
        t = next;
        start = end + 1;
    }
    return Handle<Transform>(const_cast<Transform*>(t));
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        if (!owner_->scene_) return 0;
        // Roots have no parent list, so their order comes from the scene.
        const auto& roots = owner_->scene_->roots;
        auto it = std::find(roots.begin(), roots.end(), owner_);
        return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
    }
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

bool Transform::IsChildOf(const Handle<Transform>& other) const {
    const Transform* target = other.Get();
    // Starts at this transform, so it counts as a child of itself. A null handle gives false.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == target) return true;
    return false;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 p = local;
    // Each level scales, then rotates, then moves: a local x of 1 with scale 2 and position 10
    // gives 12, which the next parent then treats as its local point.
    for (const Transform* t = this; t; t = t->parent_)
        p = t->localRotation_ * Vector3::Scale(t->localScale_, p) + t->localPosition_;
    return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    // The outermost parent is undone first, then the move, rotation and scale of this level, the
    // reverse of TransformPoint: (12 - 10) / 2 is 1 again.
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    return SafeDiv(Quaternion::Inverse(localRotation_) * (p - localPosition_), localScale_);
}

Vector3 Transform::position() const {
    // The local position is already in the parent's space, so this transform's own rotation and
    // scale play no part.
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
    return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    // The world rotation is parent times local, so the local one is the parent's inverse times
    // world. Normalizing keeps rounding errors from building up.
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * world : world).normalized();
}

Vector3 Transform::lossyScale() const {
    // Scales are multiplied axis by axis and rotations are ignored, so the result is only
    // approximate under rotated parents with uneven scale.
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    // Multiplying on the right turns about the transform's own axes; the other branch multiplies
    // on the left, to turn about the world's.
    if (relativeTo == Space::Self)
        localRotation_ = (localRotation_ * q).normalized();
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(Vector3 eulers, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulers);
    if (relativeTo == Space::Self)
        localRotation_ = (localRotation_ * q).normalized();
    else
        SetRotation(q * rotation());
}

void Transform::Translate(Vector3 delta, Space relativeTo) {
    // The offset is rotated but not scaled, so a delta of length 1 stays 1 world unit long however
    // large the object is.
    if (relativeTo == Space::Self)
        SetPosition(position() + rotation() * delta);
    else
        SetPosition(position() + delta);
}

}  // namespace engine
