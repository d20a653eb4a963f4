/*
 * Checks how the hall facade forwards calls to hooks that another layer installs, and what it
 * answers while they are empty. The hooks are static and shared by the whole process, so the
 * fixture resets them around each test. With an empty hook, the value calls tested here give zero,
 * false, null or nil and the actions do nothing. Two calls differ: GetCurrentRoom also logs an
 * error, and a call by name throws.
 */
#include "host/HallLogicApi.h"

#include <gtest/gtest.h>

#include "common/Errors.h"
#include "framework/LogCapture.h"
#include "framework/ProgramSettings.h"
#include "host/ResetForTests.h"

namespace Kaltrin {
namespace {

class HallLogicApiTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetForTests(); }
    // The hooks below capture local variables of the test by reference, so they must not stay
    // installed once the test is over.
    void TearDown() override { ResetForTests(); }
};

TEST_F(HallLogicApiTest, DefaultsWithNothingInstalled) {
    framework::LogCapture log;
    EXPECT_EQ(HallLogicApi::BgMusicVolume(), 0.0f);
    EXPECT_EQ(HallLogicApi::EffectVolume(), 0.0f);
    // These getters share one signature, so a single loop over function pointers covers them.
    for (auto get :
         {&HallLogicApi::IsTotalZero, &HallLogicApi::CutReturnInEnterRoomResp, &HallLogicApi::IsFromMainView,
          &HallLogicApi::IsNeedShowTeamBtn, &HallLogicApi::IsEffectMute, &HallLogicApi::IsBgMusicMute,
          &HallLogicApi::IsJoinOtherGame, &HallLogicApi::IsNeedTeam, &HallLogicApi::IsTeamRemind,
          &HallLogicApi::IsClickJoinTeam, &HallLogicApi::IsJumpTolmare}) {
        EXPECT_FALSE(get());
    }
    EXPECT_EQ(HallLogicApi::JudgeMoneyInGame(1, 2, 3), 0);
    EXPECT_EQ(HallLogicApi::GetPropNum(5), 0);
    EXPECT_FALSE(HallLogicApi::isMathingState(1, "x"));
    EXPECT_EQ(HallLogicApi::LoadSceneAsync("S", engine::LoadSceneMode::Single), nullptr);
    EXPECT_EQ(HallLogicApi::GetJson("m", {}), std::nullopt);
    EXPECT_TRUE(HallLogicApi::SendMsg("m", {1, "a"}).IsNil());
    // Actions and writes do nothing.
    HallLogicApi::EnterHallFromTable();
    HallLogicApi::GoToShop(1);
    HallLogicApi::PopRechargeInMultiPlayerGame(1);
    HallLogicApi::LoadScene("S", engine::LoadSceneMode::Single);
    HallLogicApi::PlaySound("s", SoundType::EFFECT);
    HallLogicApi::SetCurGameState(2);
    HallLogicApi::SetBgMusicVolume(0.5f);
    HallLogicApi::SetIsJumpTolmare(true);
    // Checked before GetCurrentRoom, so the list compared afterwards holds that call's error and
    // nothing else.
    EXPECT_TRUE(log.Entries().empty());

    EXPECT_EQ(HallLogicApi::GetCurrentRoom(), std::nullopt);
    EXPECT_EQ(
        log.Entries(),
        (std::vector<framework::LogEntry>{{framework::LogLevel::Error, "HotFixGetCurrentRoom is null "}}));
}

// A property has one hook for reading and another for writing, and the facade keeps no value of
// its own. A write is therefore visible to a later read only if the installed hooks share it.
TEST_F(HallLogicApiTest, GetterAndSetterAreSeparate) {
    bool stored = false;
    HallLogicApi::HotFixIsJoinOtherGame = [&](bool v) { stored = v; };
    HallLogicApi::SetIsJoinOtherGame(true);
    EXPECT_TRUE(stored);
    EXPECT_FALSE(HallLogicApi::IsJoinOtherGame());  // only the setter is installed

    HallLogicApi::HotFixGetBgMusicVolume = [] { return 0.25f; };
    EXPECT_EQ(HallLogicApi::BgMusicVolume(), 0.25f);
    HallLogicApi::SetBgMusicVolume(0.9f);  // no setter: nothing happens
    EXPECT_EQ(HallLogicApi::BgMusicVolume(), 0.25f);
}

TEST_F(HallLogicApiTest, ForwardsArgumentsResultsAndErrors) {
    // Each argument lands in its own decimal place, so 1, 2, 3 gives 123 and swapped arguments
    // would show.
    HallLogicApi::HotFixJudgeMoneyInGame = [](int a, int b, int c) { return a * 100 + b * 10 + c; };
    EXPECT_EQ(HallLogicApi::JudgeMoneyInGame(1, 2, 3), 123);
    HallLogicApi::HotFixGetPropNum = [](std::uint16_t id) { return static_cast<int>(id) + 1; };
    // 65535 is the largest 16-bit id. The result 65536 no longer fits in 16 bits, which shows that
    // the return value is not narrowed.
    EXPECT_EQ(HallLogicApi::GetPropNum(65535), 65536);
    HallLogicApi::HotFixGetCurrentRoom = [] { return std::optional<std::string>("room"); };
    EXPECT_EQ(HallLogicApi::GetCurrentRoom(), "room");
    HallLogicApi::HotFixGoToShop = [](int) { throw common::InvalidOperationException("shop"); };
    // The facade lets a hook's exception through to its caller.
    EXPECT_THROW(HallLogicApi::GoToShop(1), common::InvalidOperationException);
}

TEST_F(HallLogicApiTest, InvokeByNameLogsAndNeedsTheHotUpdateLayer) {
    framework::LogCapture log;
    EXPECT_THROW(HallLogicApi::StaticInvoke("Game.Type", "Run", {}), common::NullReferenceException);
    // The line is there although the call threw, so it is written before the hook is tried.
    EXPECT_TRUE(log.Contains(framework::LogLevel::Info, "HallLogicApi|StaticInvoke| Game.Type,Run"));

    // Builds a text from what it receives: "@" appears only with an instance, and the number after
    // "#" counts the arguments.
    HallLogicApi::HotUpdateInvoke = [](const std::string& type, const std::string& method,
                                       const common::Value* ins, const HallLogicApi::Objects& args) {
        return common::Value(type + "." + method + (ins ? "@" + ins->ToString() : "") + "#" +
                             std::to_string(args.size()));
    };
    // StaticInvoke passes a null instance, so the result has no "@" part, unlike the Invoke call
    // below.
    EXPECT_EQ(HallLogicApi::StaticInvoke("T", "M", {1, 2}), common::Value("T.M#2"));
    EXPECT_EQ(HallLogicApi::Invoke("T", "M", common::Value("obj"), {}), common::Value("T.M@obj#0"));
    EXPECT_TRUE(log.Contains(framework::LogLevel::Info, "HallLogicApi|Invoke| T,M"));
}

TEST_F(HallLogicApiTest, ReviewRecordChannelIs9999) {
    // "99990" rules out a match on the beginning of the text alone.
    for (auto [channel, expected] :
         {std::pair{"9999", true}, {"9998", false}, {"0", false}, {"99990", false}}) {
        framework::ProgramSettings::Set(framework::kChannelSetting, channel);
        EXPECT_EQ(HallLogicApi::IsReviewRecordChannel(), expected) << channel;
    }
    // With the settings cleared, no channel is configured, and that counts as not being the review
    // channel.
    framework::ProgramSettings::Reset();
    EXPECT_FALSE(HallLogicApi::IsReviewRecordChannel());
}

}  // namespace
}  // namespace Kaltrin
