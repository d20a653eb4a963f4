#include "scene/SettingDialog_nubri.h"

#include "framework/GuardedPrefs.h"
#include "host/HallLogicApi.h"
#include "host/Messenger.h"

namespace scene {

namespace {

// The listeners need nothing of the dialog itself, so a slider that outlives the dialog still
// stores and announces its changes instead of reaching a dead component.
void StoreAndAnnounce(const char* key, const char* event, float value) {
    framework::GuardedPrefs::SetFloat(key, value);
    Kaltrin::Messenger::Broadcast(event, common::Value(value));
}

void OnMusic(float value) {
    StoreAndAnnounce(SettingDialog_nubri::KEY_BG, SettingDialog_nubri::kMusicEvent, value);
}

void OnSound(float value) {
    StoreAndAnnounce(SettingDialog_nubri::KEY_EFFECT, SettingDialog_nubri::kSoundEvent, value);
}

engine::Handle<engine::Slider> SliderUnder(const engine::Handle<engine::SceneObject>& back,
                                           const char* name) {
    // A missing child is a null transform: using it is the null-reference error.
    return back->transform()->Find(name)->GetComponent<engine::Slider>();
}

}  // namespace

void SettingDialog_nubri::Start() {
    const engine::Handle<engine::SceneObject> back = transform()->Find("Back")->sceneObject();
    mMusicSlider = SliderUnder(back, "Slider_music");
    mSoundSlider = SliderUnder(back, "Slider_sound");
    // From here on a listener may reach a script that destroys this dialog: only the sliders'
    // own handles are used.
    const engine::Handle<engine::Slider> music = mMusicSlider;
    const engine::Handle<engine::Slider> sound = mSoundSlider;
    music->onValueChanged().AddListener(&OnMusic);
    sound->onValueChanged().AddListener(&OnSound);
    music->SetValue(Kaltrin::HallLogicApi::BgMusicVolume());
    sound->SetValue(Kaltrin::HallLogicApi::EffectVolume());
}

void SettingDialog_nubri::OnMusicVolumeChanded(float value) {
    OnMusic(value);
}

void SettingDialog_nubri::OnSoundVolumeChanged(float value) {
    OnSound(value);
}

float SettingDialog_nubri::GetMusicValum() const {
    return framework::GuardedPrefs::GetFloat(KEY_BG, 1.0f);
}

float SettingDialog_nubri::GetSoundValum() const {
    return framework::GuardedPrefs::GetFloat(KEY_EFFECT, 1.0f);
}

}  // namespace scene
