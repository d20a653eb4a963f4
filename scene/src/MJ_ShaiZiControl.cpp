#include "scene/MJ_ShaiZiControl.h"

#include <cstdint>
#include <limits>
#include <string>

#include "common/Format.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "host/HelperTimer.h"
#include "host/ImageTitle.h"

namespace scene {

std::optional<std::size_t> MJ_ShaiZiControl::FrameIndex(float time, float speed, std::size_t frames) {
    if (frames == 0 || !(speed >= 0)) return std::nullopt;
    const float product = time * speed;
    if (!(product >= 0)) return std::nullopt;  // 0 × infinity
    // Truncated toward zero to 32 bits; a product beyond that range stays at the top of it.
    const std::int64_t whole = product >= 2147483648.0f ? std::numeric_limits<std::int32_t>::max()
                                                        : static_cast<std::int32_t>(product);
    return static_cast<std::size_t>(whole) % frames;
}

void MJ_ShaiZiControl::Start() {
    const engine::Handle<engine::Transform> root = Root->transform();
    spriterenderer = root->Find("Ani")->GetComponent<engine::Image>();
    root->Find("Result")->sceneObject()->SetActive(false);
    // Every later frame is drawn at this size.
    spriterenderer->SetNativeSize();
}

void MJ_ShaiZiControl::Update() {
    const std::optional<std::size_t> i = FrameIndex(engine::Time::time(), speed, Sprites.size());
    if (!i) return;
    spriterenderer->SetSprite(Sprites[*i]);
}

void MJ_ShaiZiControl::HideAni() {
    // Handles only from here on: switching the children runs their hooks, which may destroy the
    // dice and this component with it.
    const engine::Handle<engine::Transform> root = Root->transform();
    root->Find("Ani")->sceneObject()->SetActive(false);
    root->Find("Result")->sceneObject()->SetActive(true);
}

void MJ_ShaiZiControl::SetShaiZiNum(int num1, int num2) {
    const engine::Handle<MJ_ShaiZiControl> self(this);
    const std::string flag = Kaltrin::HelperTimer::kClientFlag;
    Kaltrin::HelperTimer::Wait(
        kShowDelay, [self, num1, num2] { ShowResult(self, num1, num2); }, flag, false);
    Kaltrin::HelperTimer::Wait(
        kRemoveDelay, [self] { Remove(self); }, flag, false);
}

// The timers outlive the dice: an action that finds the component or the dice object gone (a
// scene change, an earlier call's removal) does nothing.
void MJ_ShaiZiControl::ShowResult(const engine::Handle<MJ_ShaiZiControl>& self, int num1, int num2) {
    if (!self || !self->Root) return;
    self->HideAni();
    if (!self) return;
    ShowFace(self->Shaizi1, num1);
    ShowFace(self->Shaizi2, num2);
}

void MJ_ShaiZiControl::Remove(const engine::Handle<MJ_ShaiZiControl>& self) {
    if (!self || !self->Root) return;
    engine::Object::Destroy(self->Root);
}

void MJ_ShaiZiControl::ShowFace(const engine::Handle<engine::SceneObject>& face, int num) {
    const engine::Handle<engine::Image> image = face->GetComponent<engine::Image>();
    const engine::Handle<Kaltrin::ImageTitle> faces =
        engine::SceneObject::Find(kFacesObject)->GetComponent<Kaltrin::ImageTitle>();
    image->SetSprite(faces->Get(common::Format(kFaceFormat, num)));
}

}  // namespace scene
