#pragma once
// The static facade through which a game reaches the hall. It holds no hall logic: every member
// forwards to a callback that the hot-update layer installs, and yields its result type's default
// (0, false or none) or does nothing while that callback is not installed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Value.h"
#include "engine/SceneManager.h"
#include "script/Convert.h"

// The callbacks that the hot-update layer installs, each named once: the fields and the reset
// are made from this list, so a callback added here cannot be missed by either.
#define HALL_LOGIC_API_HOOKS(X)                                                         \
    X(HotFixIsTotalZero, bool())                                                        \
    X(HotFixCutReturnInEnterRoomResp, bool())                                           \
    X(HotFixIsFromMainView, bool())                                                     \
    X(HotFixJudgeMoneyInGame, int(int, int, int))                                       \
    X(HotFixPopRechargeInMultiPlayerGame, void(int))                                    \
    X(HotFixGoToShop, void(int))                                                        \
    X(HotFixEnterHallFromTable, void())                                                 \
    X(HotFixGetBgMusicVolume, float())                                                  \
    X(HotFixSetBgMusicVolume, void(float))                                              \
    X(HotFixGetEffectVolume, float())                                                   \
    X(HotFixSetEffectVolume, void(float))                                               \
    X(HotFixGetIsEffectMute, bool())                                                    \
    X(HotFixGetIsBGMusicMute, bool())                                                   \
    X(HotFixSetIsEffectMute, void(bool))                                                \
    X(HotFixSetIsBGMusicMute, void(bool))                                               \
    X(HotFixLoadScene, void(const std::string&, engine::LoadSceneMode))                 \
    X(HotFixLoadSceneAsync, SceneOperation(const std::string&, engine::LoadSceneMode))  \
    X(HotFixGetJsonStr, std::optional<std::string>(const std::string&, const Objects&)) \
    X(HotFixIsMatchingState, bool(int, const std::string&))                             \
    X(HotFixIsTargetRoomType, bool(const std::string&))                                 \
    X(HotFixSendMsg, common::Value(const std::string&, const Objects&))                 \
    X(HotFixGetCurrentRoom, std::optional<std::string>())                               \
    X(HotFixGetPropNum, int(std::uint16_t))                                             \
    X(HotFixPlaySound, void(const std::string&, SoundType))                             \
    X(HotFixPlayAudioClip, void(const AudioClip&))                                      \
    X(HotFixGetIsJoinOtherGame, bool())                                                 \
    X(HotFixIsJoinOtherGame, void(bool))                                                \
    X(HotFixSetCurGameState, void(int))                                                 \
    X(HotFixGetIsNeedTeam, bool())                                                      \
    X(HotFixSetIsNeedTeam, void(bool))                                                  \
    X(HotFixGetIsTeamRemind, bool())                                                    \
    X(HotFixSetIsTeamRemind, void(bool))                                                \
    X(HotFixGetIsClickJoinTeam, bool())                                                 \
    X(HotFixSetIsClickJoinTeam, void(bool))                                             \
    X(HotFixGetIsNeedShowTeamBtn, bool())                                               \
    X(HotFixSetIsJumpTolmare, void(bool))                                               \
    X(HotFixGetIsJumpTolmare, bool())

namespace Kaltrin {

// The numbers are written out so that inserting or reordering names cannot silently change the
// value of an existing kind; give a new kind an unused number.
enum class SoundType { BG = 0, EFFECT = 1, SPEAK = 2 };

class HallLogicApi {
  public:
    static constexpr const char* kScriptName = "Kaltrin.HallLogicApi";

    using Objects = std::vector<common::Value>;
    using SceneOperation = std::shared_ptr<engine::AsyncOperation>;
    using AudioClip = common::Value;  // the engine has no sound; a clip passes through as a value

    HallLogicApi() = default;

    // ---- installed by the hot-update layer ----
#define HALL_DECLARE_HOOK(name, ...) static inline std::function<__VA_ARGS__> name;
    HALL_LOGIC_API_HOOKS(HALL_DECLARE_HOOK)
#undef HALL_DECLARE_HOOK

    // The hot-update layer's call by type and method name; `ins` is null for a static call.
    using InvokeFn = std::function<common::Value(const std::string& typeFullName, const std::string& method,
                                                 const common::Value* ins, const Objects& args)>;
    // One slot serves both static and instance calls; only the null or non-null `ins` tells them
    // apart, so an installed callback must check it before dereferencing.
    static inline InvokeFn HotUpdateInvoke;

    // ---- methods ----
    static void EnterHallFromTable();
    static int JudgeMoneyInGame(int minSit, int maxSit, int judgeMoney);
    static void PopRechargeInMultiPlayerGame(int betGoldNum);
    static void GoToShop(int type);
    static SceneOperation LoadSceneAsync(const std::string& sceneName, engine::LoadSceneMode mode);
    static void LoadScene(const std::string& sceneName, engine::LoadSceneMode mode);
    static std::optional<std::string> GetCurrentRoom();
    static int GetPropNum(std::uint16_t propId);
    static std::optional<std::string> GetJson(const std::string& methodName, const Objects& args);
    static common::Value SendMsg(const std::string& methodName, const Objects& args);
    static bool isMathingState(int userId, const std::string& stateNem);
    static void PlaySound(const std::string& name, SoundType type);
    static void PlayAudioClip(const AudioClip& clip);
    static void SetCurGameState(int state);
    // Throws common::NullReferenceException (after its log line) while no hot-update layer is loaded.
    static common::Value StaticInvoke(const std::string& typeFullName, const std::string& method,
                                      const Objects& args);
    // Takes the instance by reference, so a static call cannot be expressed here; use StaticInvoke
    // for that.
    static common::Value Invoke(const std::string& typeFullName, const std::string& method,
                                const common::Value& ins, const Objects& args);
    // True exactly for the channel number 9999 (review_record).
    static bool IsReviewRecordChannel();

    // ---- properties ----
    static bool IsTotalZero();
    static bool CutReturnInEnterRoomResp();
    static bool IsFromMainView();
    static bool IsNeedShowTeamBtn();
    static bool IsEffectMute();
    static void SetIsEffectMute(bool value);
    static bool IsBgMusicMute();
    static void SetIsBgMusicMute(bool value);
    static float BgMusicVolume();
    static void SetBgMusicVolume(float value);
    static float EffectVolume();
    static void SetEffectVolume(float value);
    static bool IsJoinOtherGame();
    static void SetIsJoinOtherGame(bool value);
    static bool IsNeedTeam();
    static void SetIsNeedTeam(bool value);
    static bool IsTeamRemind();
    static void SetIsTeamRemind(bool value);
    static bool IsClickJoinTeam();
    static void SetIsClickJoinTeam(bool value);
    static bool IsJumpTolmare();
    static void SetIsJumpTolmare(bool value);

    static constexpr int kReviewRecordChannel = 9999;

    // Uninstalls every callback (tests).
    static void Reset();

    // The quoted strings are the names scripts look up, so renaming a C++ member must leave its
    // string alone. The slots and Reset are not registered, which keeps scripts from replacing
    // callbacks through this class.
    template <class D>
    static void Describe(D& d) {
        d.template staticMethod<&HallLogicApi::GetCurrentRoom>("GetCurrentRoom");
        d.template staticMethod<&HallLogicApi::EnterHallFromTable>("EnterHallFromTable");
        d.template staticMethod<&HallLogicApi::LoadSceneAsync>("LoadSceneAsync");
        d.template staticMethod<&HallLogicApi::LoadScene>("LoadScene");
        d.template staticMethod<&HallLogicApi::JudgeMoneyInGame>("JudgeMoneyInGame");
        d.template staticMethod<&HallLogicApi::GetPropNum>("GetPropNum");
        d.template staticMethod<&HallLogicApi::PopRechargeInMultiPlayerGame>("PopRechargeInMultiPlayerGame");
        d.template staticMethod<&HallLogicApi::GoToShop>("GoToShop");
        d.template staticMethod<&HallLogicApi::GetJson>("GetJson");
        d.template staticMethod<&HallLogicApi::SendMsg>("SendMsg");
        d.template staticMethod<&HallLogicApi::StaticInvoke>("StaticInvoke");
        d.template staticMethod<&HallLogicApi::Invoke>("Invoke");
        d.template staticMethod<&HallLogicApi::isMathingState>("isMathingState");
        d.template staticMethod<&HallLogicApi::IsReviewRecordChannel>("IsReviewRecordChannel");
        d.template staticMethod<&HallLogicApi::PlaySound>("PlaySound");
        d.template staticMethod<&HallLogicApi::PlayAudioClip>("PlayAudioClip");
        d.template staticMethod<&HallLogicApi::SetCurGameState>("SetCurGameState");
        // A property given one function has only a getter; those given two, further down, can also
        // be assigned. The setters are reachable from scripts only by such assignment, since they
        // are not registered as methods.
        d.template staticProperty<&HallLogicApi::IsTotalZero>("IsTotalZero");
        d.template staticProperty<&HallLogicApi::CutReturnInEnterRoomResp>("CutReturnInEnterRoomResp");
        d.template staticProperty<&HallLogicApi::IsFromMainView>("IsFromMainView");
        d.template staticProperty<&HallLogicApi::IsNeedShowTeamBtn>("IsNeedShowTeamBtn");
        d.template staticProperty<&HallLogicApi::IsEffectMute, &HallLogicApi::SetIsEffectMute>(
            "IsEffectMute");
        d.template staticProperty<&HallLogicApi::IsBgMusicMute, &HallLogicApi::SetIsBgMusicMute>(
            "IsBgMusicMute");
        d.template staticProperty<&HallLogicApi::BgMusicVolume, &HallLogicApi::SetBgMusicVolume>(
            "BgMusicVolume");
        d.template staticProperty<&HallLogicApi::EffectVolume, &HallLogicApi::SetEffectVolume>(
            "EffectVolume");
        d.template staticProperty<&HallLogicApi::IsJoinOtherGame, &HallLogicApi::SetIsJoinOtherGame>(
            "IsJoinOtherGame");
        d.template staticProperty<&HallLogicApi::IsNeedTeam, &HallLogicApi::SetIsNeedTeam>("IsNeedTeam");
        d.template staticProperty<&HallLogicApi::IsTeamRemind, &HallLogicApi::SetIsTeamRemind>(
            "IsTeamRemind");
        d.template staticProperty<&HallLogicApi::IsClickJoinTeam, &HallLogicApi::SetIsClickJoinTeam>(
            "IsClickJoinTeam");
        d.template staticProperty<&HallLogicApi::IsJumpTolmare, &HallLogicApi::SetIsJumpTolmare>(
            "IsJumpTolmare");
        d.constructor();
    }
};

}  // namespace Kaltrin

// A scene-loading operation crosses into scripts as an object that keeps the operation alive.
template <>
struct script::Convert<std::shared_ptr<engine::AsyncOperation>> {
    using P = std::shared_ptr<engine::AsyncOperation>;
    // A null operation becomes nil, so a script can test the result of LoadSceneAsync with a plain
    // condition.
    static void Push(lua_State* L, const P& op) {
        if (!op) {
            lua_pushnil(L);
            return;
        }
        // The box holds the shared pointer itself, so the operation lives at least as long as the
        // script's object, even after the C++ side drops its own reference.
        auto* b = NewBox<P>(L, &ClassOf<engine::AsyncOperation>::info, op);
        // Points at the operation and not at the shared pointer that owns it, matching the class
        // the box is labelled with.
        b->ptr = b->held.get();
    }
    // Reverses Push: nil or a missing argument gives a null operation, and a suitable box gives a
    // copy of its shared pointer, so the caller becomes a co-owner.
    static P Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        Box* b = ToBox(L, idx);
        // The cast below is unchecked, so everything that might not be a holding box must be
        // refused here. The class has to match exactly, and a box with a null destroy is rejected
        // even when its class matches.
        if (b == nullptr || b->cls != &ClassOf<engine::AsyncOperation>::info || b->destroy == nullptr) {
            throw common::InvalidCastException();
        }
        return static_cast<HeldBox<P>*>(b)->held;
    }
    // Nil matches because Get accepts it as a null operation. An absent argument is not nil to
    // lua_isnil, so it falls through to the object test.
    static bool Is(lua_State* L, int idx) {
        return lua_isnil(L, idx) || IsObjectOf(L, idx, &ClassOf<engine::AsyncOperation>::info);
    }
};
