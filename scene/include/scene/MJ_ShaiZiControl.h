#pragma once
// The mahjong table's two-dice roll: a looping roll animation on the image of Root's child
// "Ani", until a script gives the two results; a quarter of a second later the result faces
// show, a second after that the dice object is destroyed. Both steps run on the timer service.
#include <cstddef>
#include <optional>
#include <vector>

#include "engine/Assets.h"
#include "engine/Behaviour.h"
#include "engine/SceneObject.h"
#include "engine/ui/Image.h"

namespace scene {

class MJ_ShaiZiControl : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "MJ_ShaiZiControl";
    static constexpr float kShowDelay = 0.25f;
    static constexpr float kRemoveDelay = 1.25f;
    // The scene object whose sprite lookup holds the faces, by the names the format gives.
    static constexpr const char* kFacesObject = "MJ_Other_Img";
    static constexpr const char* kFaceFormat = "num_{0}";

    // Frames of the roll animation, shown in order.
    std::vector<engine::Handle<engine::Sprite>> Sprites;
    // Frames per second of the time since start.
    float speed = 0;
    // The dice object, with the direct children "Ani" and "Result".
    engine::Handle<engine::SceneObject> Root;
    engine::Handle<engine::SceneObject> Shaizi1;
    engine::Handle<engine::SceneObject> Shaizi2;

    // Shows the results after kShowDelay and destroys Root after kRemoveDelay, both counted from
    // this call; each call schedules its own pair.
    void SetShaiZiNum(int num1, int num2);
    // Hides "Ani", then shows "Result".
    void HideAni();

    // The frame shown at `time` seconds since start, or none where the frame step does nothing:
    // no frames, or a rate that is negative or not a number.
    static std::optional<std::size_t> FrameIndex(float time, float speed, std::size_t frames);

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template method<&MJ_ShaiZiControl::HideAni>("HideAni");
        d.template method<&MJ_ShaiZiControl::SetShaiZiNum>("SetShaiZiNum");
        d.template field<&MJ_ShaiZiControl::Sprites>("Sprites");
        d.template field<&MJ_ShaiZiControl::speed>("speed");
        d.template field<&MJ_ShaiZiControl::Root>("Root");
        d.template field<&MJ_ShaiZiControl::Shaizi1>("Shaizi1");
        d.template field<&MJ_ShaiZiControl::Shaizi2>("Shaizi2");
    }

  protected:
    void Start() override;
    void Update() override;

  private:
    // Both timer actions of one SetShaiZiNum call.
    static void ShowResult(const engine::Handle<MJ_ShaiZiControl>& self, int num1, int num2);
    static void Remove(const engine::Handle<MJ_ShaiZiControl>& self);
    static void ShowFace(const engine::Handle<engine::SceneObject>& face, int num);

    engine::Handle<engine::Image> spriterenderer;
};

}  // namespace scene
