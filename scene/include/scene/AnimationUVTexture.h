#pragma once
// Plays a sprite sheet of tileX x tileY frames on its renderer's material: the main-texture scale
// shows one frame, and the offset steps from frame to frame countPerSecond times a second,
// forward (columns left to right, rows from the top down) or backward (the reverse).
#include "engine/Behaviour.h"

namespace scene {

class AnimationUVTexture : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "AnimationUVTexture";

    // A sheet has at least one column and one row: smaller counts play as 1.
    int tileX = 1;
    int tileY = 1;
    bool isForward = true;
    // 0 or less never steps.
    int countPerSecond = 1;

    template <class D>
    static void Describe(D& d) {
        using T = AnimationUVTexture;
        d.template base<engine::Behaviour>();
        d.template field<&T::tileX>("tileX");
        d.template field<&T::tileY>("tileY");
        d.template field<&T::isForward>("isForward");
        d.template field<&T::countPerSecond>("countPerSecond");
    }

  protected:
    void Start() override;
    // At most one step a frame; what time is left over carries to the next.
    void Update() override;

  private:
    static constexpr const char* menuTitle = "Utility/UV序列动画";

    int columns() const { return tileX < 1 ? 1 : tileX; }
    int rows() const { return tileY < 1 ? 1 : tileY; }
    void AdvanceRow();

    float time = 0;
    // Column counter: 0 to columns - 1 forward, 1 to columns backward; row counter 0 to rows - 1.
    int x = 0;
    int y = 0;
    float scaleX = 0;
    float scaleY = 0;
};

}  // namespace scene
