#pragma once
// The settings panel of a game: binds the music and the sound-effect slider to their stored
// volumes and announces every change on the event hub. The sliders start from the hall facade's
// volumes, not from the store.
#include "engine/Behaviour.h"
#include "engine/ui/Slider.h"

namespace scene {

class SettingDialog_nubri : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "SettingDialog_nubri";
    static constexpr const char* KEY_BG = "AudioManager.BgMusic";
    static constexpr const char* KEY_EFFECT = "AudioManager.Effect";
    static constexpr const char* kMusicEvent = "ChangeMusicVolume";
    static constexpr const char* kSoundEvent = "ChangeSoundVolume";

    // The stored volumes, 1 when nothing is stored.
    float GetMusicValum() const;
    float GetSoundValum() const;

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template method<&SettingDialog_nubri::GetMusicValum>("GetMusicValum");
        d.template method<&SettingDialog_nubri::GetSoundValum>("GetSoundValum");
    }

  protected:
    // Finds "Back/Slider_music" and "Back/Slider_sound", attaches the listeners, then sets the
    // facade's volumes, so a slider whose scene value differs reports the change once.
    void Start() override;

  private:
    // The sliders' value-changed listeners: store first, then broadcast.
    void OnMusicVolumeChanded(float value);
    void OnSoundVolumeChanged(float value);

    engine::Handle<engine::Slider> mMusicSlider;
    engine::Handle<engine::Slider> mSoundSlider;
};

}  // namespace scene
