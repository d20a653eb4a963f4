// The component classes of the export list in scene descriptions: each is known under its script
// name with the fields a scene sets, and scripts reach the scene's component through its object.
#include <unistd.h>
#include <lua.hpp>

#include <filesystem>
#include <set>
#include <string>

#include "ExportsFixture.h"
#include "engine/ComponentRegistry.h"
#include "engine/SceneManager.h"
#include "engine/ui/UIComponents.h"
#include "exports/ExportComponents.h"
#include "framework/EngineLogSink.h"
#include "framework/FrameworkComponents.h"
#include "framework/GuardedPrefs.h"
#include "scene/SceneComponents.h"
#include "script/Box.h"

namespace exports {
namespace {

namespace fs = std::filesystem;
using framework::LogLevel;

// One scene, "Scenes/Held", whose description the test sets.
class HeldSceneSource final : public engine::ISceneSource {
  public:
    // Other scene names get nullopt, which tells the caller that this source does not have them.
    // The text is read at the time of the call, so a test can change it between loads.
    std::optional<engine::SceneFile> Find(const std::string& name) override {
        if (name != "Scenes/Held") return std::nullopt;
        return engine::SceneFile{"held.scene.json", text};
    }
    std::string text;
};

// Sets up the registrations and one replaceable scene, so that a test can write a description,
// load it and then look at the result from scripts. The preferences are opened in a temporary
// folder of this process.
class ExportComponentsTest : public testing::ExportsFixture {
  protected:
    void SetUp() override {
        ExportsFixture::SetUp();
        framework::InstallEngineLogSink();
        prefs = fs::temp_directory_path() / ("hall_exports_components_" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same process id may have left, so the
        // preferences start empty.
        fs::remove_all(prefs);
        fs::create_directories(prefs);
        framework::GuardedPrefs::Open(prefs / "GuardedPrefs.db", "exports-tests");
        // What the client registers before its first description loads.
        framework::RegisterFrameworkComponents();
        engine::RegisterUIComponents();
        scene::RegisterSceneComponents();
        // All four registrations come before any load, because a description may mix component
        // types from each of these lists on one object.
        RegisterExportComponents();
        // The scene manager and the test hold the same source object, which is how a later change
        // of its text reaches the next load.
        engine::SceneManager::AddSceneSource(source);
    }
    void TearDown() override {
        // The base fixture is torn down while the preferences folder still exists; the folder goes
        // last.
        ExportsFixture::TearDown();
        fs::remove_all(prefs);
    }

    // Loads the scene of these root objects; the load's error, "" when it loaded.
    std::string LoadScene(const std::string& objects) {
        // The caller passes one root object or several separated by commas, and the array around
        // them is added here.
        source->text = R"({"objects": [)" + objects + "]}";
        auto op = engine::SceneManager::LoadSceneAsync("Scenes/Held");
        if (!op) return "not found";
        // Loading advances with the frames, so the test has to run some. Ten is the limit, so a
        // load that hangs ends as "not done" instead of blocking the test.
        for (int i = 0; i < 10 && !op->isDone(); ++i) Frame();
        if (!op->isDone()) return "not done";
        // A failed load also counts as done, so the two outcomes are told apart here.
        return op->failed() ? op->error() : "";
    }

    // The script names of the list's classes that are components, from the classes registered in
    // the state: their metatables sit in the registry under their class records (PushClassMetatable).
    std::set<std::string> ComponentClassesOfTheList() {
        // Works on the raw Lua state, so each push below needs its pop: lua_next expects the
        // previous key on top of the stack.
        lua_State* L = Kaltrin::Lua::Inst()->state().Raw();
        // Classes are compared by the address of their record, not by name.
        const script::ClassInfo* component = &script::ClassOf<engine::Component>::info;
        std::set<std::string> names;
        // A nil key makes lua_next start with the first entry.
        lua_pushnil(L);
        while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
            // The registry also holds entries that are not classes. A light userdata key with a
            // table value narrows them down, and the __name field decides.
            if (lua_islightuserdata(L, -2) && lua_istable(L, -1)) {
                lua_getfield(L, -1, "__name");
                const bool isClass = lua_isstring(L, -1) != 0;
                // Takes the name off again, which puts the key back at index -2 for the read
                // below.
                lua_pop(L, 1);
                // The pointer is followed only if isClass holds; until then it is just a key of
                // unknown origin.
                const auto* info = static_cast<const script::ClassInfo*>(lua_touserdata(L, -2));
                bool derived = false;
                if (isClass)
                    for (const script::ClassInfo* b = info->base; b && !derived; b = b->base)
                        derived = b == component;
                // The engine's own classes ("Engine.…") come from its lists, not the program's.
                if (derived && !std::string(info->name).starts_with("Engine.")) names.insert(info->name);
            }
            // Drops the value and keeps the key, from which lua_next goes on.
            lua_pop(L, 1);
        }
        return names;
    }

    // Made anew for each test, as members of the fixture are, so no description text carries over.
    std::shared_ptr<HeldSceneSource> source = std::make_shared<HeldSceneSource>();
    fs::path prefs;
};

// For each class, loads a scene with one holder object, fetches the component by its script name
// and evaluates one expression on it. This proves in one pass that the type is known, that its
// fields are accepted and that scripts can read them.
TEST_F(ExportComponentsTest, EveryComponentClassOfTheListLoadsInASceneAndScriptsReachItsMembers) {
    // A row describes one class. The object text is pasted into JSON after the holder's name, so
    // it must be a list of members without the outer braces.
    struct Case {
        const char* type;
        // The holder object's components and children, after its name.
        const char* object;
        // A script expression on `c`, the holder's component of the class.
        const char* expr;
        // Compared as text, whatever type the expression has.
        const char* expected;
    };
    // Some rows add other components or children beside the class under test, such as an
    // Engine.Camera for the camera shakers or named sliders for the settings dialog. A row for a
    // new class has to supply its surroundings in the same way.
    const Case cases[] = {
        {"ServerEvent_Wexo", R"("components": [{"type": "ServerEvent_Wexo"}])", "tostring(c.enabled)",
         "true"},
        {"ShakeCamera_Wexo", R"("components": [{"type": "Engine.Camera"}, {"type": "ShakeCamera_Wexo"}])",
         "tostring(c.enabled)", "true"},
        {"MJ_ShaiZiControl",
         R"("id": "dice", "components": [{"type": "MJ_ShaiZiControl", "fields": {"speed": 7, "Root": {"ref": "dice"}}}],
            "children": [{"name": "Ani", "components": [{"type": "Engine.Image"}]}, {"name": "Result"}])",
         "c.speed .. ' ' .. c.Root.name", "7 Holder"},
        {"ShakeCamera", R"("components": [{"type": "Engine.Camera"}, {"type": "ShakeCamera"}])",
         "tostring(c.enabled)", "true"},
        {"SettingDialog_nubri",
         R"("components": [{"type": "SettingDialog_nubri"}], "children": [{"name": "Back", "children": [
             {"name": "Slider_music", "components": [{"type": "Engine.Slider"}]},
             {"name": "Slider_sound", "components": [{"type": "Engine.Slider"}]}]}])",
         "c:GetSoundValum()", "1"},
        {"ChatPanelBehaviour",
         R"("components": [{"type": "ChatPanelBehaviour",
                            "fields": {"createWhenStart": false, "phrases": ["hi", "gg"]}}])",
         "c.phrases[2]", "gg"},
        {"EventTriggerListener",
         R"("components": [{"type": "EventTriggerListener", "fields": {"onDrop": null}}])",
         "tostring(c.onDrop == nil and EventTriggerListener.Get(c.sceneObject) == c)", "true"},
        {"OnPressListener", R"("components": [{"type": "OnPressListener"}])",
         "tostring(c.isPressed) .. tostring(OnPressListener.Get(c.sceneObject) == c)", "falsetrue"},
        {"PointerClickEventPasser",
         R"("components": [{"type": "PointerClickEventPasser", "fields": {"passEvent": false}}])",
         "tostring(c.passEvent)", "false"},
        {"TextVerticalGradientTwoColor",
         R"("components": [{"type": "Engine.Text"},
                           {"type": "TextVerticalGradientTwoColor", "fields": {"colorTop": [1, 0, 0, 1]}}])",
         "c.colorTop.r .. ' ' .. c.colorTop.g .. ' ' .. c.graphic.sceneObject.name", "1 0 Holder"},
        {"BackgroundProgram", R"("components": [{"type": "BackgroundProgram"}])",
         "tostring(c.enabled) .. tostring(BackgroundProgram.IsHouTaiBack)", "truefalse"},
        {"Kaltrin.EventListener",
         R"("components": [{"type": "Kaltrin.EventListener", "fields": {"onTriggerEnter": null}}])",
         "tostring(Kaltrin.EventListener.Get(c.sceneObject) == c)", "true"},
        {"Kaltrin.GameController", R"("components": [{"type": "Kaltrin.GameController"}])",
         "(c:ShowHintDialog('hi') or '') .. c.lastDialog", "hint: hi"},
        {"Kaltrin.LuaBehaviour",
         R"("components": [{"type": "Kaltrin.LuaBehaviour", "fields": {"usingUpdate": true}}])",
         "tostring(c.usingUpdate)", "true"},
        {"Kaltrin.PointerEventListener",
         R"("components": [{"type": "Kaltrin.PointerEventListener", "fields": {"duration": 1.5}}])",
         "c.duration", "1.5"},
        {"UI.ScrollView",
         R"("components": [{"type": "UI.ScrollView", "fields": {"itemSize": 50, "spacing": 5, "viewSize": 120,
                                                               "vertical": false, "loop": true, "attachSnap": true}}])",
         "table.concat({c.itemSize, c.spacing, c.viewSize, tostring(c.vertical), tostring(c.loop), "
         "tostring(c.attachSnap)}, ' ')",
         "50 5 120 false true true"},
        {"UI.UIEffectGradient",
         R"("components": [{"type": "Engine.Image"},
                           {"type": "UI.UIEffectGradient", "fields": {"color1": [0, 0, 1, 1], "direction": 1}}])",
         "c.direction .. ' ' .. c.color1.b .. ' ' .. c.color2.g", "1 1 1"},
        {"HallCore.ImageTitle",
         R"("components": [{"type": "HallCore.ImageTitle", "fields": {"Images": []}}])", "#c.Images", "0"},
        {"HallCore.ImageAtlas",
         R"("components": [{"type": "HallCore.ImageAtlas", "fields": {"atlasName": "Cards", "sprites": []}}])",
         "c.atlasName .. ' ' .. tostring(HallCore.ImageAtlasManager.GetAtlas('Cards') == c)", "Cards true"},
        {"HallCore.MagicExpressSetter",
         R"("components": [{"type": "HallCore.MagicExpressSetter", "fields": {"sortingOrder": 4}}])",
         "c.sortingOrder", "4"},
        {"SkeletonKit.SkeletonView",
         R"("components": [{"type": "SkeletonKit.SkeletonView", "fields": {"skeletonDataName": "dealer", "loop": false}}])",
         "c.skeletonDataName .. ' ' .. tostring(c.loop)", "dealer false"},
        {"SkeletonKit.SkeletonActor",
         R"("components": [{"type": "SkeletonKit.SkeletonActor", "fields": {"skeletonDataName": "cards"}}])",
         "c.skeletonDataName .. ' ' .. tostring(c.loop)", "cards true"},
    };
    framework::LogCapture log;
    // Collects the types that were tried, for the comparison with the registered classes after the
    // loop.
    std::set<std::string> covered;
    for (const Case& c : cases) {
        // Adds the type to each failure message, since all rows run through the same lines.
        SCOPED_TRACE(c.type);
        covered.insert(c.type);
        // Asserted, not just expected: after a failed load the steps below would have no component
        // to work on.
        ASSERT_EQ(LoadScene(std::string(R"({"name": "Holder", )") + c.object + "}"), "");
        // Assigned to a global, because a local would end with this chunk and the later Eval calls
        // could not see it.
        Run(std::string("c = Engine.SceneObject.Find('Holder'):GetComponent('") + c.type + "')");
        ASSERT_TRUE(Eval<bool>("not IsNull(c)"));
        // The outer tostring turns numbers and texts alike into a string, so #c.Images is compared
        // as "0".
        EXPECT_EQ(Eval<std::string>(std::string("tostring(") + c.expr + ")"), c.expected);
    }
    // Checked once after the loop, so it covers the loads and script calls of all rows.
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0u);
    // The table has every component class that the list registers but the game session, which is
    // the process's one (made by its Instance on an object kept across scenes), never a scene's.
    covered.insert("Kaltrin.GameSession");
    // Equality works in both directions: a component class added to the list without a row fails
    // here, and so does a row whose class is not registered with the scripts.
    EXPECT_EQ(covered, ComponentClassesOfTheList());
    // Confirms the exception made above: the scene registry really does not know the session.
    EXPECT_EQ(engine::ComponentRegistry::Find("Kaltrin.GameSession"), nullptr);
}

// An error in a description must lead its reader to the place, so the expected texts contain both
// the class and the field.
TEST_F(ExportComponentsTest, AFieldTheSceneCannotSetIsRefusedWithTheClassAndField) {
    struct Case {
        const char* component;
        const char* error;
    };
    // Two kinds of refusal: a known field given a value of the wrong kind, and a name that is not
    // a field for scenes at all.
    const Case cases[] = {
        // callbacks are the scripts' to set
        {R"({"type": "EventTriggerListener", "fields": {"onClick": "f"}})",
         "EventTriggerListener: field 'onClick': a callback is set by scripts: expected null, found a text"},
        // the item count is the script's data, not the scene's
        {R"({"type": "UI.ScrollView", "fields": {"itemCount": 3}})",
         "UI.ScrollView: unknown field 'itemCount'"},
    };
    for (const Case& c : cases) {
        const std::string error =
            LoadScene(std::string(R"({"name": "Holder", "components": [)") + c.component + "]}");
        // Searched for as a part, so the load may put more context around it.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Follows the components that only record what they are told, from loading through script calls to
// the state after several frames.
TEST_F(ExportComponentsTest, ScriptsDriveTheHeadlessSortingOrderAndSkeletonsOfTheirScene) {
    // Begins before the load, so that messages logged while the objects start are caught too.
    framework::LogCapture log;
    // Dealer does not set loop and keeps the default, which is true; Badge sets it to false. The
    // two therefore end differently below.
    ASSERT_EQ(LoadScene(R"({"name": "Magic", "components": [{"type": "HallCore.MagicExpressSetter"}]},
                           {"name": "Dealer", "components": [{"type": "SkeletonKit.SkeletonActor",
                                                              "fields": {"skeletonDataName": "dealer"}}]},
                           {"name": "Badge", "components": [{"type": "SkeletonKit.SkeletonView",
                                                             "fields": {"skeletonDataName": "badge", "loop": false}}]})"),
              "");
    // The variables are globals, so the checks further down can use them. Setting AnimationName
    // puts the animation on track 0 with the loop value that the scene gave.
    Run(R"(
        magic = Engine.SceneObject.Find('Magic'):GetComponent('HallCore.MagicExpressSetter')
        dealer = Engine.SceneObject.Find('Dealer'):GetComponent('SkeletonKit.SkeletonActor')
        badge = Engine.SceneObject.Find('Badge'):GetComponent('SkeletonKit.SkeletonView')
        magic:SetSortingOrder(12)
        dealer.AnimationName = 'shuffle'
        badge.AnimationName = 'shine'
    )");
    EXPECT_TRUE(log.Contains(LogLevel::Info,
                             "MagicExpressSetter: this engine has no sorting orders; order 12 recorded"));
    // The order is kept even though nothing is sorted by it.
    EXPECT_EQ(Eval<int>("magic.sortingOrder"), 12);
    // The animation state advances with the frames: the looping one plays on, the other ends after
    // its length.
    for (int i = 0; i < 6; ++i) Frame(0.25);
    EXPECT_TRUE(
        log.Contains(LogLevel::Info, "SkeletonActor: this client draws no skeletons; dealer is animated"));
    EXPECT_TRUE(
        log.Contains(LogLevel::Info, "SkeletonView: this client draws no skeletons; badge is animated"));
    // The badge's track fell idle when its animation ended, so its name is nil. It needs tostring
    // because Lua raises an error when nil is joined to a text.
    EXPECT_EQ(Eval<std::string>("dealer.AnimationName .. ' ' .. tostring(badge.AnimationName)"),
              "shuffle nil");
    // The time of a looping track is not wrapped at the animation's length: it reads the full 6 *
    // 0.25 = 1.5, with a small tolerance for summing floats.
    EXPECT_NEAR(Eval<double>("dealer.state:GetTrackTime(0)"), 1.5, 1e-4);
}

}  // namespace
}  // namespace exports
