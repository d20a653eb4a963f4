/*
 * Relays hall requests to hook fields that are assigned elsewhere, keeping no copy of what passes
 * through. Most methods go through Forward, which turns an unassigned hook into a call that does
 * nothing or yields a default. GetCurrentRoom also logs that case, while StaticInvoke and Invoke
 * share HotUpdateInvoke and throw when it is unset. Hooks must therefore be assigned before the
 * calls that depend on them, and Reset clears them again.
 */
#include "host/HallLogicApi.h"

#include "common/Errors.h"
#include "framework/DistributionChannel.h"
#include "framework/HostLog.h"

namespace Kaltrin {

namespace {

// Reads the field once: tests it and calls that same field, or yields the default.
template <class F, class... A>
auto Forward(const F& field, A&&... args) {
    using R = decltype(field(std::forward<A>(args)...));
    // The default is the value-initialized result type: 0 for an int, false for a bool, nothing
    // for a void hook. A caller cannot tell it from a hook that returned the same value.
    if (!field) return R{};
    return field(std::forward<A>(args)...);
}

}  // namespace

void HallLogicApi::EnterHallFromTable() {
    Forward(HotFixEnterHallFromTable);
}
int HallLogicApi::JudgeMoneyInGame(int minSit, int maxSit, int judgeMoney) {
    return Forward(HotFixJudgeMoneyInGame, minSit, maxSit, judgeMoney);
}
void HallLogicApi::PopRechargeInMultiPlayerGame(int betGoldNum) {
    Forward(HotFixPopRechargeInMultiPlayerGame, betGoldNum);
}
void HallLogicApi::GoToShop(int type) {
    Forward(HotFixGoToShop, type);
}
HallLogicApi::SceneOperation HallLogicApi::LoadSceneAsync(const std::string& sceneName,
                                                          engine::LoadSceneMode mode) {
    return Forward(HotFixLoadSceneAsync, sceneName, mode);
}
void HallLogicApi::LoadScene(const std::string& sceneName, engine::LoadSceneMode mode) {
    Forward(HotFixLoadScene, sceneName, mode);
}
// An unassigned hook gives nullopt but also leaves an error line in the log, so a missing room can
// be traced to the missing hook.
std::optional<std::string> HallLogicApi::GetCurrentRoom() {
    if (!HotFixGetCurrentRoom) {
        framework::HostLog::Error("HotFixGetCurrentRoom is null ");
        return std::nullopt;
    }
    return HotFixGetCurrentRoom();
}
int HallLogicApi::GetPropNum(std::uint16_t propId) {
    return Forward(HotFixGetPropNum, propId);
}
std::optional<std::string> HallLogicApi::GetJson(const std::string& methodName, const Objects& args) {
    return Forward(HotFixGetJsonStr, methodName, args);
}
common::Value HallLogicApi::SendMsg(const std::string& methodName, const Objects& args) {
    return Forward(HotFixSendMsg, methodName, args);
}
bool HallLogicApi::isMathingState(int userId, const std::string& stateNem) {
    return Forward(HotFixIsMatchingState, userId, stateNem);
}
void HallLogicApi::PlaySound(const std::string& name, SoundType type) {
    Forward(HotFixPlaySound, name, type);
}
void HallLogicApi::PlayAudioClip(const AudioClip& clip) {
    Forward(HotFixPlayAudioClip, clip);
}
void HallLogicApi::SetCurGameState(int state) {
    Forward(HotFixSetCurGameState, state);
}

common::Value HallLogicApi::StaticInvoke(const std::string& typeFullName, const std::string& method,
                                         const Objects& args) {
    // Logged before the hook is tested, so a call that throws still leaves its type and method
    // name behind.
    framework::HostLog::Info("HallLogicApi|StaticInvoke| " + typeFullName + "," + method);
    if (!HotUpdateInvoke) throw common::NullReferenceException();
    // The null third argument marks a call without an instance.
    return HotUpdateInvoke(typeFullName, method, nullptr, args);
}

common::Value HallLogicApi::Invoke(const std::string& typeFullName, const std::string& method,
                                   const common::Value& ins, const Objects& args) {
    framework::HostLog::Info("HallLogicApi|Invoke| " + typeFullName + "," + method);
    if (!HotUpdateInvoke) throw common::NullReferenceException();
    // The hook gets the address of the caller's value, so the pointer is good only while that
    // value lives. It is non-null whatever ins holds, which keeps this call distinct from
    // StaticInvoke.
    return HotUpdateInvoke(typeFullName, method, &ins, args);
}

// Answered from the channel number alone, so it needs no hook.
bool HallLogicApi::IsReviewRecordChannel() {
    return framework::DistributionChannel::Number() == kReviewRecordChannel;
}

bool HallLogicApi::IsTotalZero() {
    return Forward(HotFixIsTotalZero);
}
bool HallLogicApi::CutReturnInEnterRoomResp() {
    return Forward(HotFixCutReturnInEnterRoomResp);
}
bool HallLogicApi::IsFromMainView() {
    return Forward(HotFixIsFromMainView);
}
bool HallLogicApi::IsNeedShowTeamBtn() {
    return Forward(HotFixGetIsNeedShowTeamBtn);
}
bool HallLogicApi::IsEffectMute() {
    return Forward(HotFixGetIsEffectMute);
}
// The value goes straight to the hook: if the hook is unassigned the value is lost, and assigning
// the hook later does not replay it.
void HallLogicApi::SetIsEffectMute(bool value) {
    Forward(HotFixSetIsEffectMute, value);
}
bool HallLogicApi::IsBgMusicMute() {
    return Forward(HotFixGetIsBGMusicMute);
}
void HallLogicApi::SetIsBgMusicMute(bool value) {
    Forward(HotFixSetIsBGMusicMute, value);
}
// Without its hook the volume reads as 0 while the mute getters read false.
float HallLogicApi::BgMusicVolume() {
    return Forward(HotFixGetBgMusicVolume);
}
void HallLogicApi::SetBgMusicVolume(float value) {
    Forward(HotFixSetBgMusicVolume, value);
}
float HallLogicApi::EffectVolume() {
    return Forward(HotFixGetEffectVolume);
}
void HallLogicApi::SetEffectVolume(float value) {
    Forward(HotFixSetEffectVolume, value);
}
bool HallLogicApi::IsJoinOtherGame() {
    return Forward(HotFixGetIsJoinOtherGame);
}
// This setter's hook is HotFixIsJoinOtherGame and the getter's is HotFixGetIsJoinOtherGame;
// assigning one does not provide the other.
void HallLogicApi::SetIsJoinOtherGame(bool value) {
    Forward(HotFixIsJoinOtherGame, value);
}
bool HallLogicApi::IsNeedTeam() {
    return Forward(HotFixGetIsNeedTeam);
}
void HallLogicApi::SetIsNeedTeam(bool value) {
    Forward(HotFixSetIsNeedTeam, value);
}
bool HallLogicApi::IsTeamRemind() {
    return Forward(HotFixGetIsTeamRemind);
}
void HallLogicApi::SetIsTeamRemind(bool value) {
    Forward(HotFixSetIsTeamRemind, value);
}
bool HallLogicApi::IsClickJoinTeam() {
    return Forward(HotFixGetIsClickJoinTeam);
}
void HallLogicApi::SetIsClickJoinTeam(bool value) {
    Forward(HotFixSetIsClickJoinTeam, value);
}
bool HallLogicApi::IsJumpTolmare() {
    return Forward(HotFixGetIsJumpTolmare);
}
void HallLogicApi::SetIsJumpTolmare(bool value) {
    Forward(HotFixSetIsJumpTolmare, value);
}

void HallLogicApi::Reset() {
// Expands to one assignment per entry of the hook list and ignores the entry's other arguments, so
// a hook added to the list is cleared here without further edits.
#define HALL_CLEAR_HOOK(name, ...) name = {};
    HALL_LOGIC_API_HOOKS(HALL_CLEAR_HOOK)
#undef HALL_CLEAR_HOOK
    HotUpdateInvoke = {};
}

}  // namespace Kaltrin
