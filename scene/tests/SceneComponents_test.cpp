/*
 * Runs Lua code against the chat panel and the settings dialog to check which of their members
 * scripts can use. The scene classes are registered when a test is set up, after which Run, Eval
 * and ErrorOf all go through the same Lua state, so globals set by one call are visible to the
 * next.
 */
#include "scene/SceneComponents.h"

#include <gtest/gtest.h>

#include <string>

#include "ChatFixture.h"
#include "SceneClasses.h"
#include "host/Lua.h"
#include "script/Error.h"
#include "script/Registration.h"

namespace scene::testing {
namespace {

class SceneComponentsTest : public ChatFixture {
  protected:
    void SetUp() override {
        ChatFixture::SetUp();
        AddSceneExportList();
    }
    void TearDown() override {
        // The list is removed before the base fixture is torn down, so the next setup can add it
        // again.
        script::RemoveRegistrationList("SceneExportList");
        ChatFixture::TearDown();
    }
    void Run(const std::string& code) { Kaltrin::Lua::Inst()->state().DoString(code); }
    // Works only for code that returns a string; callers convert numbers and booleans in Lua.
    std::string Eval(const std::string& code) {
        return Kaltrin::Lua::Inst()->state().DoString(code).As<std::string>();
    }
    // Returns a fixed text when nothing is thrown, so a search for the expected message fails
    // instead of passing by accident.
    std::string ErrorOf(const std::string& code) {
        try {
            Kaltrin::Lua::Inst()->state().DoString(code);
        } catch (const script::ScriptError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(SceneComponentsTest, ScriptsReachThePanelAndTheDialogThroughTheirRegisteredMembers) {
    Panel(false, "null");
    Build(R"({"name":"Setting","components":[{"type":"SettingDialog_nubri"}]})", "Setting");
    // Only the music volume is stored, so the sound volume read below is the default of 1.
    framework::GuardedPrefs::SetFloat("AudioManager.BgMusic", 0.25f);
    Run(R"(
        panel = Engine.SceneObject.Find("ChatPanel"):GetComponent("ChatPanelBehaviour")
        dialog = Engine.SceneObject.Find("Setting"):GetComponent("SettingDialog_nubri")
    )");
    // Lua counts from 1, so phrases[2] is "gg"; a text without an emoji gives nil.
    EXPECT_EQ(Eval(R"(
        panel:SetPhrases({"hi", "gg"})
        panel:CreatePhrases()
        local content = panel.PhraseContent
        return table.concat({ChatPanelBehaviour.GetEmojiName("/:D"), tostring(ChatPanelBehaviour.GetEmojiName("hi")),
            content.transform.childCount, panel.phrases[2], tostring(panel.sendToServer),
            dialog:GetMusicValum(), dialog:GetSoundValum()}, " ")
    )"),
              "ChatPanel_Emoji_Teeth nil 2 gg true 0.25 1");
    // The table is shared with native code.
    Run(R"(ChatPanelBehaviour.emojiTexts = {"/a"} ChatPanelBehaviour.emojiNames = {"A"})");
    EXPECT_EQ(ChatPanelBehaviour::GetEmojiName(std::string("/a")), "A");

    EXPECT_NE(ErrorOf("panel.PhraseContent = nil").find("PhraseContent is read-only"), std::string::npos);
    EXPECT_NE(ErrorOf("ChatPanelBehaviour.GetEmojiName(nil)").find("Object reference not set"),
              std::string::npos);
    // A member that was not registered and a component that is not there both read as nil instead
    // of raising an error.
    EXPECT_EQ(Eval("return tostring(dialog.OnMusicVolumeChanded) .. ' ' .. "
                   "tostring(Engine.SceneObject.Find('ChatPanel'):GetComponent('Nothing'))"),
              "nil nil");
}

}  // namespace
}  // namespace scene::testing
