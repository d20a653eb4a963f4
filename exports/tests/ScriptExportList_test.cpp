// The program's list as scripts meet it: what each registration puts into the state and the
// wrapper contract at the boundary.
#include <string>
#include <vector>

#include "ExportsFixture.h"
#include "engine/SceneObject.h"
#include "exports/ScriptExportList.h"
#include "exports/ScrollView.h"
#include "host/HallLogicApi.h"
#include "scene/ChatPanelBehaviour.h"
#include "scene/MJ_ShaiZiControl.h"

namespace exports {
namespace {

using testing::ExportsFixture;

// The script names in the list's order.
const std::vector<std::string> kNames = {
    "ServerEvent_Wexo",
    "ShakeCamera_Wexo",
    "MJ_ShaiZiControl",
    "ShakeCamera",
    "SettingDialog_nubri",
    "ChatPanelBehaviour",
    "EventTriggerListener",
    "OnPressListener",
    "PointerClickEventPasser",
    "LuaValueInfo",
    "LuaDebugTool",
    "BackgroundProgram",
    "TextVerticalGradientTwoColor",
    "Kaltrin.HallLogicApi",
    "Kaltrin.API",
    "Kaltrin.EventListener",
    "Kaltrin.GameController",
    "Kaltrin.GameSession",
    "Kaltrin.Lua",
    "Kaltrin.LuaBehaviour",
    "Kaltrin.LuaDebug",
    "Kaltrin.Messenger",
    "Kaltrin.PathManager",
    "Kaltrin.ScreenLogger",
    "Kaltrin.Utils",
    "Kaltrin.PointerEventListener",
    "UI.ScrollView",
    "UI.UIEffectGradient",
    "HallCore.ImageTitle",
    "HallCore.ImageAtlas",
    "HallCore.HelperWebImage",
    "HallCore.UserInfo",
    "HallCore.MessageItem",
    "HallCore.MagicExpressSetter",
    "HallCore.ChannelSortUtil",
    "HallCore.ImageAtlasManager",
    "HallCore.UtilAtlas",
    "UI.ScrollView.ScrollRectEvent",
    "UI.ScrollView.ScrollRenderEvent",
    "ListInt",
    "String",
    "SkeletonKit.SkeletonView",
    "SkeletonKit.SkeletonActor",
    "SkeletonKit.SkeletonMixData",
    "SkeletonKit.SkeletonTrackState",
    "TweenKit.Tween",
    "TweenKit.Tweener",
    "TweenKit.Sequence",
    "TweenKit.TweenHub",
    "TweenKit.TweenShortcuts",
    "ValueTween_float",
    "ValueTween_double",
    "ValueTween_Vector2",
    "ValueTween_Vector3",
    "ValueTween_Color",
    "ValueTween_Quaternion",
    "sc_WpMsgs2",
    "sc_WpMsgs",
    "GuardedPrefs",
    "DUtils",
};

// This needs no script state, so it is a plain TEST without the fixture.
TEST(ScriptExportListTest, EveryCallBuildsANewArrayOfTheSameEntries) {
    const auto first = ScriptExportList::GetExportList();
    const auto second = ScriptExportList::GetExportList();
    EXPECT_NE(first.data(), second.data());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.size(), 60u);
    // The two counts are pinned together so that an entry added to the export list also has to be
    // added to kNames, which drives the lookup test below.
    EXPECT_EQ(kNames.size(), 60u);
}

TEST_F(ExportsFixture, AScriptReachesEveryClassUnderItsScriptName) {
    // This builds the source of a Lua table, such as {'ListInt','String',}. Lua accepts the comma
    // after the last entry.
    std::string names = "{";
    for (const std::string& n : kNames) names += "'" + n + "',";
    names += "}";
    // Each dotted name is walked from the global table: "Kaltrin.Lua" goes through _G to Kaltrin
    // and then to Lua. rawget keeps a metatable from answering for an entry that is not really
    // there. Once a part is absent, t stays nil for the remaining parts instead of raising an
    // error, and the name is added to missing.
    Run("names = " + names + R"(
        missing = {}
        for _, name in ipairs(names) do
            local t = _G
            for part in name:gmatch('[^.]+') do t = type(t) == 'table' and rawget(t, part) or nil end
            if type(t) ~= 'table' then missing[#missing + 1] = name end
        end
    )");
    // Joining the missing names makes a failure show all of them at once, not just the first.
    EXPECT_EQ(Eval<std::string>("table.concat(missing, ', ')"), "");
}

TEST_F(ExportsFixture, AStaticWithoutResultReturnsNothingAndANumberArgumentIsChecked) {
    // select('#', ...) counts returned values, so it tells a call that returns nothing (0) from
    // one that returns a single nil (1).
    for (const char* m : {"Recharge", "Ticket", "TelephoneChargeRanking", "LeftRoom", "MatchInfo", "RoomInfo",
                          "FrameVersion"})
        EXPECT_EQ(Eval<int>(std::string("select('#', ServerEvent_Wexo.") + m + "())"), 0) << m;
    // RoomType does nothing with its number, so every number succeeds, those outside any integer's
    // range included.
    for (const char* n : {"3", "2^31", "-2^31 - 1", "1e300", "1/0", "-1/0", "0/0", "-0.5"})
        EXPECT_EQ(Eval<int>(std::string("select('#', ServerEvent_Wexo.RoomType(") + n + "))"), 0) << n;
    // The full text is compared here, position included. "test:1:" comes from the chunk name
    // "@test" that Run passes and from the statement being on the chunk's first line.
    EXPECT_EQ(Error("ServerEvent_Wexo.RoomType('three')"),
              "test:1: bad argument #1 to 'RoomType' (number expected, got string)");
}

TEST_F(ExportsFixture, TheChatPanelsStaticsAreOnItsClassTableAndItsMethodsOnEveryPanel) {
    auto& state = Kaltrin::Lua::Inst()->state();
    // Two panels are needed to show that instance data stays apart: the first phrase of a and the
    // second of b join to "hiwp", which shared storage could not give.
    state.SetItem("a", engine::SceneObject::Create("a")->AddComponent<scene::ChatPanelBehaviour>());
    state.SetItem("b", engine::SceneObject::Create("b")->AddComponent<scene::ChatPanelBehaviour>());
    Run("a:SetPhrases({'hi'}) b:SetPhrases({'gg', 'wp'})");
    EXPECT_EQ(Eval<std::string>("a.phrases[1] .. b.phrases[2]"), "hiwp");
    // A static is called with a dot on the class table and gets no object as its first argument.
    EXPECT_EQ(Eval<std::string>("ChatPanelBehaviour.GetEmojiName('/:D')"), "ChatPanel_Emoji_Teeth");
    EXPECT_NE(Error("a.PhraseContent = nil").find("property PhraseContent is read-only"), std::string::npos);
    // A native error raised by the member reaches the script with its text.
    EXPECT_NE(Error("ChatPanelBehaviour.GetEmojiName(nil)").find("Object reference not set to an instance"),
              std::string::npos);
}

TEST_F(ExportsFixture, WritingTheDicesSpeedChangesTheField) {
    auto dice = engine::SceneObject::Create("dice")->AddComponent<scene::MJ_ShaiZiControl>();
    Kaltrin::Lua::Inst()->state().SetItem("dice", dice);
    Run("dice.speed = 12.5");
    // The value is read once through the C++ field and once through the script property, so a
    // wrapper that kept a copy of its own would fail one of the checks. 12.5 has an exact binary
    // form, so nothing is lost in conversion.
    EXPECT_FLOAT_EQ(dice->speed, 12.5f);
    EXPECT_FLOAT_EQ(Eval<float>("dice.speed"), 12.5f);
}

TEST_F(ExportsFixture, TheHallFacadeGivesItsInstalledVolume) {
    // The script property asks this hook for its value. With no hook installed the volume reads as
    // 0 instead of raising an error.
    Kaltrin::HallLogicApi::HotFixGetBgMusicVolume = [] { return 0.25f; };
    EXPECT_FLOAT_EQ(Eval<float>("Kaltrin.HallLogicApi.BgMusicVolume"), 0.25f);
    // Clearing the hook also keeps it from outliving this test, since the fixture's TearDown does
    // not name it.
    Kaltrin::HallLogicApi::HotFixGetBgMusicVolume = nullptr;
    EXPECT_FLOAT_EQ(Eval<float>("Kaltrin.HallLogicApi.BgMusicVolume"), 0.0f);
}

TEST_F(ExportsFixture, BoundaryErrorsReachTheScriptWithTheirTexts) {
    auto go = engine::SceneObject::Create("list");
    Kaltrin::Lua::Inst()->state().SetItem("go", go);
    Kaltrin::Lua::Inst()->state().SetItem("view", go->AddComponent<UI::ScrollView>());
    // The listener sits on the same object as the view but is of another class, which makes it a
    // wrong self for the first case below.
    Run("listener = EventTriggerListener.Get(go)");
    struct Case {
        const char* code;
        const char* text;
    };
    // Calling view.ScrollTo with a dot makes the listener the object the method acts on. ListInt()
    // starts empty, so even index 0 is out of range. Format is given four values after the format
    // string, and none of its overloads takes that many.
    const Case cases[] = {
        // an instance method with an object of another class
        {"view.ScrollTo(listener, 1)", "Specified cast is not valid."},
        // a native error's own text
        {"ListInt():get_Item(0)", "Specified argument was out of the range of valid values."},
        {"Kaltrin.Utils.PackFiles('../x', 'p')", "the path leaves the persistent folder: ../x"},
        // writing a read-only property names it
        {"Kaltrin.GameSession.Instance.assetsDict = {}", "property assetsDict is read-only"},
        {"HallCore.UserInfo.Gold = 5", "property Gold is read-only"},
        {"String.Format('{0}', 1, 2, 3, 4)", "No matched override function Format to call"},
    };
    // Only part of the message is compared, because the script's error may also carry a position.
    // On failure the statement and its whole error text are printed.
    for (const Case& c : cases)
        EXPECT_NE(Error(c.code).find(c.text), std::string::npos) << c.code << ": " << Error(c.code);
    // Location can be written, unlike Gold in the same class. Error gives "" for a statement that
    // succeeds, and reading the value back shows that it was stored.
    EXPECT_EQ(Error("HallCore.UserInfo.Location = 'Chengdu'"), "");
    EXPECT_EQ(Eval<std::string>("HallCore.UserInfo.Location"), "Chengdu");
}

}  // namespace
}  // namespace exports
