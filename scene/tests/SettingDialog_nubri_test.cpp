/*
 * Builds the settings dialog from JSON, steps it through frames on a virtual clock, and checks
 * which volume events go out and what the preferences store holds. The dialog's start work happens
 * in the first Frame() after it is built, so volume getters and log captures have to be in place
 * before that call. Listeners added by the fixture note each event together with the stored value
 * at that moment, which shows that a volume is stored before it is announced. The parameterized
 * cases cover start with complete and incomplete dialogs, and the single tests cover later slider
 * changes, destruction and a failing broadcast.
 */
#include "scene/SettingDialog_nubri.h"
#include "common/testing/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "SceneFixture.h"

namespace scene::testing {
namespace {

using engine::Handle;
using engine::Slider;

// One broadcast as a listener received it. The defaulted equality compares all three fields, so a
// right value announced before it was stored still fails a test.
struct Heard {
    std::string event;
    float value;
    float storedThen;  // what the store held for the event's key when the event arrived
    bool operator==(const Heard&) const = default;
    friend void PrintTo(const Heard& h, std::ostream* os) {
        *os << h.event << "(" << h.value << ", stored " << h.storedThen << ")";
    }
};

class SettingDialogTest : public SceneFixture {
  protected:
    void SetUp() override {
        // The base set-up resets the layers and opens the store, so the listeners are added after
        // it, and before a dialog exists that could broadcast.
        SceneFixture::SetUp();
        heard.clear();
        Listen(SettingDialog_nubri::kMusicEvent, SettingDialog_nubri::KEY_BG);
        Listen(SettingDialog_nubri::kSoundEvent, SettingDialog_nubri::KEY_EFFECT);
    }

    void Listen(const std::string& event, const std::string& key) {
        // The event and key are captured by value because the reference parameters end with this
        // call, while the listener runs later.
        Kaltrin::Messenger::AddListener(event, [this, event, key](const common::Value& v) {
            // A payload that is not a float is recorded as -99 and an absent key as -1. No case
            // uses either as a volume, so both show up as a mismatch instead of passing for a real
            // value.
            heard.push_back({event, v.Is<float>() ? *v.TryGet<float>() : -99.0f,
                             framework::GuardedPrefs::GetFloat(key, -1.0f)});
        });
    }

    // The range text is pasted behind m_Value inside the fields object, so it has to begin with a
    // comma: 0.8 with ,"m_MinValue":0.2 gives {"m_Value":0.800000,"m_MinValue":0.2}.
    static std::string SliderJson(const char* name, float value, const char* range = "") {
        return std::string(R"({"name":")") + name +
               R"(","components":[{"type":"Engine.Slider","fields":{"m_Value":)" + std::to_string(value) +
               range + "}}]}";
    }
    // The dialog with "Back" holding the given children.
    Handle<engine::SceneObject> Dialog(const std::string& backChildren, bool withBack = true) {
        // The children are pasted in as raw JSON, already separated by commas. With withBack false
        // they are ignored and the dialog has no children at all.
        std::string json = R"({"name":"Setting","components":[{"type":"SettingDialog_nubri"}],"children":[)";
        if (withBack) json += R"({"name":"Back","children":[)" + backChildren + "]}";
        json += "]}";
        dialogObject = Build(json);
        return dialogObject;
    }
    // Gives an empty handle when the object or its Slider is absent. The search goes through the
    // dialog object, so a slider needed after the dialog is destroyed has to be fetched
    // beforehand.
    Handle<Slider> SliderOf(const char* name) const {
        auto t = dialogObject->transform()->Find(std::string("Back/") + name);
        return t ? t->GetComponent<Slider>() : Handle<Slider>();
    }
    // Reads -1 for a key that was never written, which tells "nothing stored" from a stored volume
    // of 0.
    static float Stored(const char* key) { return framework::GuardedPrefs::GetFloat(key, -1.0f); }

    Handle<engine::SceneObject> dialogObject;
    std::vector<Heard> heard;
};

using common::testing::CaseName;
constexpr auto kCaseName = [](const auto& info) { return CaseName(info.param.name); };

// One start of the dialog: the volumes the getters report, the values the sliders have in the
// scene, and the events and stored values that should follow.
struct StartCase {
    const char* name;
    std::optional<float> facadeMusic, facadeSound;  // none: no getter installed
    float sceneMusic, sceneSound;
    const char* soundRange;
    std::vector<Heard> expected;
    float storedMusic, storedSound;  // -1: nothing stored
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class SettingDialogStart : public SettingDialogTest, public ::testing::WithParamInterface<StartCase> {};

// Start moves each slider to its getter's volume, and a slider that already stands there raises no
// change, so it neither stores nor broadcasts.
TEST_P(SettingDialogStart, StartSetsTheFacadeVolumesAndReportsOnlyTheSlidersThatMoved) {
    const StartCase& c = GetParam();
    if (c.facadeMusic) Kaltrin::HallLogicApi::HotFixGetBgMusicVolume = [v = *c.facadeMusic] { return v; };
    if (c.facadeSound) Kaltrin::HallLogicApi::HotFixGetEffectVolume = [v = *c.facadeSound] { return v; };
    Dialog(SliderJson("Slider_music", c.sceneMusic) + "," +
           SliderJson("Slider_sound", c.sceneSound, c.soundRange));
    Frame();
    EXPECT_EQ(heard, c.expected);
    EXPECT_EQ(Stored(SettingDialog_nubri::KEY_BG), c.storedMusic);
    EXPECT_EQ(Stored(SettingDialog_nubri::KEY_EFFECT), c.storedSound);
    // An absent getter counts as volume 0. The music slider is compared unclamped because its
    // cases set no range.
    EXPECT_EQ(SliderOf("Slider_music")->value(), c.facadeMusic.value_or(0.0f));
}

// In the first case music goes from 1 to 0.5 and is reported, while sound is already at 0.3 and
// its key stays unwritten. In the last case sound has no getter and heads from 0.8 to 0, but the
// minimum stops it at 0.2, and 0.2 is what gets stored and sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingDialogStart,
    ::testing::Values(StartCase{"music moves, sound equal",
                                0.5f,
                                0.3f,
                                1.0f,
                                0.3f,
                                "",
                                {{"ChangeMusicVolume", 0.5f, 0.5f}},
                                0.5f,
                                -1.0f},
                      StartCase{"both equal", 1.0f, 0.0f, 1.0f, 0.0f, "", {}, -1.0f, -1.0f},
                      StartCase{"no getters: both go to 0, the one already there reports nothing",
                                std::nullopt,
                                std::nullopt,
                                1.0f,
                                0.0f,
                                "",
                                {{"ChangeMusicVolume", 0.0f, 0.0f}},
                                0.0f,
                                -1.0f},
                      StartCase{"clamped into the slider's range before it is stored",
                                0.25f,
                                std::nullopt,
                                0.25f,
                                0.8f,
                                R"(,"m_MinValue":0.2)",
                                {{"ChangeSoundVolume", 0.2f, 0.2f}},
                                -1.0f,
                                0.2f}),
    kCaseName);

// A dialog with one piece left out, and how many listeners each slider that is present should have
// when start breaks off.
struct MissingCase {
    const char* name;
    std::string back;
    bool withBack;
    std::size_t musicListeners, soundListeners;  // attached by the dialog
    friend void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }
};

// SliderJson is protected in the fixture; it is made public here so that the free function
// MissingCases can call it.
class SettingDialogMissingPiece : public SettingDialogTest,
                                  public ::testing::WithParamInterface<MissingCase> {
  public:
    using SettingDialogTest::SliderJson;
};

// The getters report 0.5 while the sliders stand at 1, so a slider still at 1 proves that start
// ended before it set any volume.
TEST_P(SettingDialogMissingPiece, AMissingPieceEndsStartAtTheFirstStepThatUsesIt) {
    const MissingCase& c = GetParam();
    Kaltrin::HallLogicApi::HotFixGetBgMusicVolume = [] { return 0.5f; };
    Kaltrin::HallLogicApi::HotFixGetEffectVolume = [] { return 0.5f; };
    Dialog(c.back, c.withBack);
    engine::LogCapture log;
    Frame();
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "NullReferenceException"));
    for (auto [name, listeners] :
         {std::pair{"Slider_music", c.musicListeners}, {"Slider_sound", c.soundListeners}}) {
        // A slider that the case leaves out gives an empty handle and is skipped.
        if (Handle<Slider> s = SliderOf(name)) {
            EXPECT_EQ(s->onValueChanged().listenerCount(), listeners) << name;
            EXPECT_EQ(s->value(), 1.0f) << name << " was set";
        }
    }
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(Stored(SettingDialog_nubri::KEY_BG), -1.0f);
}

// The counts follow the order of start. Without a Slider_sound object it ends before any listener
// is attached, so music has 0. With the object but no slider component it gets one step further,
// and music already has 1.
std::vector<MissingCase> MissingCases() {
    const std::string music = SettingDialogMissingPiece::SliderJson("Slider_music", 1.0f);
    const std::string sound = SettingDialogMissingPiece::SliderJson("Slider_sound", 1.0f);
    const std::string bareMusic = R"({"name":"Slider_music"})";
    const std::string bareSound = R"({"name":"Slider_sound"})";
    return {
        {"no Back", "", false, 0, 0},
        {"no Slider_music", sound, true, 0, 0},
        {"Slider_music without a slider", bareMusic + "," + sound, true, 0, 0},
        {"no Slider_sound", music, true, 0, 0},
        {"Slider_sound without a slider", music + "," + bareSound, true, 1, 0},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingDialogMissingPiece, ::testing::ValuesIn(MissingCases()), kCaseName);

TEST_F(SettingDialogTest, EachSliderWritesOnlyItsOwnKeyAndEventIntoTheRealStore) {
    auto dialog = Dialog(SliderJson("Slider_music", 1.0f) + "," + SliderJson("Slider_sound", 0.0f));
    auto* component = dialog->GetComponent<SettingDialog_nubri>().Get();
    // Nothing is stored yet, and the dialog reports 1 for an absent key whatever its slider shows:
    // the sound slider stands at 0 here.
    EXPECT_EQ(component->GetMusicValum(), 1.0f);
    EXPECT_EQ(component->GetSoundValum(), 1.0f);
    Kaltrin::HallLogicApi::HotFixGetBgMusicVolume = [] { return 1.0f; };
    Frame();  // no getter for effects: the sound slider is already at 0, nothing reported
    ASSERT_TRUE(heard.empty());

    // The change is stored and announced inside SetValue, so no frame is needed before the checks.
    SliderOf("Slider_music")->SetValue(0.75f);
    EXPECT_EQ(heard, (std::vector<Heard>{{"ChangeMusicVolume", 0.75f, 0.75f}}));
    EXPECT_EQ(component->GetMusicValum(), 0.75f);
    EXPECT_EQ(component->GetSoundValum(), 1.0f);
    heard.clear();
    SliderOf("Slider_sound")->SetValue(0.5f);
    EXPECT_EQ(heard, (std::vector<Heard>{{"ChangeSoundVolume", 0.5f, 0.5f}}));
    EXPECT_EQ(component->GetMusicValum(), 0.75f);

    // The values are on disk: a store opened again on the same file reads them.
    framework::GuardedPrefs::Reset();
    framework::GuardedPrefs::Open(folder / "GuardedPrefs.db", "scene-tests");
    EXPECT_EQ(component->GetMusicValum(), 0.75f);
    EXPECT_EQ(component->GetSoundValum(), 0.5f);

    // A slider that outlives its dialog still stores and announces its changes.
    Handle<Slider> music = SliderOf("Slider_music");
    // Moved out of the dialog first, since destroying an object takes its children with it.
    music->transform()->SetParent(nullptr);
    engine::Object::Destroy(dialog);
    // Destroy is deferred, so a frame has to pass before the handle reads as empty.
    Frame();
    ASSERT_FALSE(dialog);
    heard.clear();
    music->SetValue(0.1f);
    EXPECT_EQ(heard, (std::vector<Heard>{{"ChangeMusicVolume", 0.1f, 0.1f}}));
}

// Start moves music from 1 to 0.5, and that broadcast destroys the dialog while start is still
// running. The next step then finds its slider gone, and the sound volume is never set.
TEST_F(SettingDialogTest, AHubListenerThatDestroysTheDialogDuringStartEndsIt) {
    Kaltrin::HallLogicApi::HotFixGetBgMusicVolume = [] { return 0.5f; };
    Kaltrin::HallLogicApi::HotFixGetEffectVolume = [] { return 0.5f; };
    auto dialog = Dialog(SliderJson("Slider_music", 1.0f) + "," + SliderJson("Slider_sound", 1.0f));
    Kaltrin::Messenger::AddListener(SettingDialog_nubri::kMusicEvent, [dialog](const common::Value&) {
        // The immediate form is needed here: a deferred destroy would let start finish first.
        engine::Object::DestroyImmediate(dialog);
    });
    engine::LogCapture log;
    Frame();
    EXPECT_FALSE(dialog);
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "NullReferenceException"));
    EXPECT_EQ(heard, (std::vector<Heard>{{"ChangeMusicVolume", 0.5f, 0.5f}}));
    EXPECT_EQ(Stored(SettingDialog_nubri::KEY_EFFECT), -1.0f) << "the sound slider died with the dialog";
}

// The broadcast throws because the table's entry holds a delegate of another handler type.
TEST_F(SettingDialogTest, AMismatchedHubListenerFailsTheChangeAfterTheValueIsStored) {
    Dialog(SliderJson("Slider_music", 1.0f) + "," + SliderJson("Slider_sound", 1.0f));
    // Both getters match the sliders, so start attaches its listeners without broadcasting
    // anything.
    Kaltrin::HallLogicApi::HotFixGetBgMusicVolume = [] { return 1.0f; };
    Kaltrin::HallLogicApi::HotFixGetEffectVolume = [] { return 1.0f; };
    Frame();
    Kaltrin::EventTable table;
    table.Entry(SettingDialog_nubri::kMusicEvent) = Kaltrin::Delegate(
        "LoadGameProgressHandler", Kaltrin::Callback([](const common::Value&) {}).Members());
    Kaltrin::Messenger::SetEventTable(std::move(table));
    // No engine step surrounds this call to catch and log the exception, so it reaches the caller.
    // The store and the slider keep 0.4 because both were written before the broadcast.
    EXPECT_THROW(SliderOf("Slider_music")->SetValue(0.4f), Kaltrin::Messenger::BroadcastException);
    EXPECT_EQ(Stored(SettingDialog_nubri::KEY_BG), 0.4f);
    EXPECT_EQ(SliderOf("Slider_music")->value(), 0.4f);
}

}  // namespace
}  // namespace scene::testing
