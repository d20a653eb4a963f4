#include "engine/ui/Graphic.h"

#include <memory>
#include <vector>

#include "engine/Debug.h"
#include "engine/FrameLoop.h"
#include "engine/SceneObject.h"
#include "engine/ui/BaseMeshEffect.h"

namespace engine {

namespace {

struct RebuildQueue {
    std::vector<Handle<Graphic>> dirty;
    // The buffer of the last pass, kept with its capacity, so that frames of rebuilds allocate
    // nothing for the queue.
    std::vector<Handle<Graphic>> spare;
    // Held by the late-frame callback: when the engine drops its callbacks (a reset for
    // tests), this expires and the callback is registered again on the next request.
    std::weak_ptr<int> hook;
};

RebuildQueue& Queue() {
    static RebuildQueue queue;
    return queue;
}

void EnsureHook() {
    auto& queue = Queue();
    if (!queue.hook.expired()) return;
    auto token = std::make_shared<int>(0);
    queue.hook = token;
    FrameLoop::AddLateFrameCallback([token] { Graphic::RebuildDirtyGraphics(); });
}

Handle<Material>& DefaultMaterialSlot() {
    static Handle<Material> material;
    return material;
}

}  // namespace

Handle<Material> Graphic::defaultMaterial() {
    auto& slot = DefaultMaterialSlot();
    if (!slot) slot = Material::Create("Default UI Material");
    return slot;
}

Handle<Material> Graphic::material() const {
    return material_ ? material_ : defaultMaterial();
}

void Graphic::SetColor(Color value) {
    if (value == color_) return;
    color_ = value;
    SetVerticesDirty();
}

void Graphic::SetSize(Vector2 value) {
    if (value == size_) return;
    size_ = value;
    SetVerticesDirty();
}

void Graphic::SetVerticesDirty() {
    EnsureHook();
    if (verticesDirty_) return;
    verticesDirty_ = true;
    Queue().dirty.emplace_back(this);
}

void Graphic::Rebuild() {
    verticesDirty_ = false;
    stream_.Clear();
    OnPopulateMesh(stream_);
    for (const auto& effect : sceneObject()->GetComponents<BaseMeshEffect>()) {
        if (effect && effect->isActiveAndEnabled()) effect->ModifyMesh(stream_);
    }
}

void Graphic::RebuildDirtyGraphics() {
    auto& queue = Queue();
    if (queue.dirty.empty()) return;
    // Requests made while rebuilding wait for the next frame, in the other buffer.
    std::vector<Handle<Graphic>> batch = std::move(queue.spare);
    batch.clear();
    batch.swap(queue.dirty);
    for (const auto& handle : batch) {
        Graphic* graphic = handle.Get();
        if (!graphic || !graphic->verticesDirty_) continue;
        if (!graphic->isActiveAndEnabled()) {
            // Rebuilt when it is enabled again.
            graphic->verticesDirty_ = false;
            continue;
        }
        try {
            graphic->Rebuild();
        } catch (const std::exception& e) {
            Debug::LogException(e, graphic->sceneObject().Get());
        }
    }
    batch.clear();
    queue.spare = std::move(batch);
}

std::array<UIVertex, 4> Graphic::Quad(Vector2 posMin, Vector2 posMax, Vector2 uvMin, Vector2 uvMax) const {
    UIVertex v;
    v.color = Color32::FromColor(color_);
    std::array<UIVertex, 4> quad{v, v, v, v};
    quad[0].position = {posMin.x, posMax.y, 0};
    quad[0].uv0 = {uvMin.x, uvMax.y};
    quad[1].position = {posMax.x, posMax.y, 0};
    quad[1].uv0 = {uvMax.x, uvMax.y};
    quad[2].position = {posMax.x, posMin.y, 0};
    quad[2].uv0 = {uvMax.x, uvMin.y};
    quad[3].position = {posMin.x, posMin.y, 0};
    quad[3].uv0 = {uvMin.x, uvMin.y};
    return quad;
}

void Graphic::OnPopulateMesh(VertexStream& stream) {
    const Vector2 half = size_ * 0.5f;
    stream.AddQuad(Quad({-half.x, -half.y}, half, {0, 0}, {1, 1}));
}

void BaseMeshEffect::OnEnable() {
    if (auto target = graphic()) target->SetVerticesDirty();
    OnEffectEnable();
}

void BaseMeshEffect::OnDisable() {
    if (auto target = graphic()) target->SetVerticesDirty();
    OnEffectDisable();
}

}  // namespace engine
