// Scene loading, the objects kept across scene changes, notifications and unloading.
#include "engine/testing/EngineFixture.h"
#include "engine/testing/TestFiles.h"

using namespace engine;
using engine::testing::EngineTest;
using engine::testing::Recorder;

namespace {

class Scenes : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ComponentRegistry::Register<Recorder>();
        Recorder::Journal().clear();
        files.Write("Scenes/Game.scene.json", R"({"objects": [
            {"name": "Board", "components": [{"type": "Test.Recorder", "fields": {"tag": "board"}}],
             "children": [{"name": "Seat"}]},
            {"name": "Light"}]})");
        files.Write("Scenes/Other.scene.json", R"({"objects": [{"name": "Other"}]})");
        files.Write("Scenes/Broken.scene.json", R"({"objects": [{"name": "Half"},
            {"name": "Bad", "components": [{"type": "Test.Recorder", "fields": {"tag": 5}}]}]})");
        SceneManager::AddSceneSource(std::make_shared<FolderSceneSource>(files.str()));
    }
    engine::testing::TempFolder files;
};

TEST_F(Scenes, SingleLoadProgressesThenReplacesScenesAndKeepsMarkedObjects) {
    auto kept = SceneObject::Create("Kaltrin.GameSession");
    Object::KeepAcrossScenes(kept);
    auto keptChild = SceneObject::Create("child");
    // Only the parent is marked as kept; the child must survive through its place below it.
    keptChild->transform()->SetParent(kept->transform());
    auto old = SceneObject::Create("Old");
    old->AddComponent<Recorder>()->tag = "old";
    // Drops what the hooks noted during setup, so the journal covers only the load.
    Recorder::Journal().clear();

    std::vector<std::string> events;
    SceneManager::AddSceneUnloaded([&](Scene s) { events.push_back("unloaded:" + s.name()); });
    SceneManager::AddSceneLoaded([&](Scene s, LoadSceneMode) { events.push_back("loaded:" + s.name()); });
    SceneManager::AddSceneLoaded([&](Scene s, LoadSceneMode) { events.push_back("loaded2:" + s.path()); });

    auto op = SceneManager::LoadSceneAsync("Scenes/Game");
    ASSERT_TRUE(op);
    // The first sample is taken before any frame. Three frames then bring 0.5, 0.9 and 1, which
    // makes four samples in all.
    std::vector<float> progress{op->progress()};
    while (!op->isDone()) {
        Frame();
        progress.push_back(op->progress());
        // Ends the test if the load never finishes, instead of looping forever.
        ASSERT_LT(progress.size(), 10u);
    }
    EXPECT_EQ(progress, (std::vector<float>{0, 0.5f, 0.9f, 1}));
    EXPECT_FALSE(op->failed());
    // The old scene's unloading is announced before the new one's loading, and the two load
    // subscribers run in the order they were added.
    EXPECT_EQ(events, (std::vector<std::string>{"unloaded:Untitled", "loaded:Game", "loaded2:Scenes/Game"}));

    Scene active = SceneManager::GetActiveScene();
    EXPECT_EQ(active.name(), "Game");
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    // The roots are Board and Light; Seat is a child, and the kept object does not count towards
    // this scene.
    EXPECT_EQ(active.rootCount(), 2);
    EXPECT_FALSE(old);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(keptChild);
    EXPECT_EQ(SceneObject::Find("Kaltrin.GameSession"), kept);
    EXPECT_TRUE(SceneObject::Find("Seat"));
    // The old scene dies before the new one wakes; the new one starts in the activating frame.
    auto& j = Recorder::Journal();
    // The old recorder also noted the frames it lived through while the load was under way; the
    // comparison starts where it begins to die.
    auto from = std::find(j.begin(), j.end(), "old:OnDisable");
    // The activating frame lasts 0.1 s and holds five fixed steps, hence five FixedUpdate entries
    // before the single Update.
    EXPECT_EQ(std::vector<std::string>(from, j.end()),
              (std::vector<std::string>{"old:OnDisable", "old:OnDestroy", "board:Awake", "board:OnEnable",
                                        "board:Start", "board:FixedUpdate", "board:FixedUpdate",
                                        "board:FixedUpdate", "board:FixedUpdate", "board:FixedUpdate",
                                        "board:Update", "board:LateUpdate"}));
}

TEST_F(Scenes, ObjectsMadeByDyingHooksLandInTheNewScene) {
    struct Farewell : Behaviour {
        // This hook runs in the middle of the scene change, when the old scene is going and a new
        // object still needs a scene to belong to.
        void OnDestroy() override { SceneObject::Create("made while dying"); }
    };
    SceneObject::Create("old")->AddComponent<Farewell>();
    auto op = SceneManager::LoadSceneAsync("Scenes/Other");
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_TRUE(op->isDone());
    auto made = SceneObject::Find("made while dying");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->scene(), SceneManager::GetActiveScene());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Other");
}

TEST_F(Scenes, AdditiveLoadAndUnload) {
    auto first = SceneManager::GetActiveScene();
    auto op = SceneManager::LoadSceneAsync("Scenes/Other", LoadSceneMode::Additive);
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    // An additive load leaves the active scene as it was; the new scene is reached by its name.
    EXPECT_EQ(SceneManager::GetActiveScene(), first);
    Scene other = SceneManager::GetSceneByName("Other");
    ASSERT_TRUE(other.IsValid());
    auto obj = SceneObject::Find("Other");
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->scene(), other);

    std::string unloadedName;
    SceneManager::AddSceneUnloaded([&](Scene s) { unloadedName = s.name(); });
    auto unload = SceneManager::UnloadSceneAsync(other);
    ASSERT_TRUE(unload);
    // Unloading, too, is done by a frame: the operation is returned at once and is complete after
    // a single step.
    Frame();
    EXPECT_TRUE(unload->isDone());
    EXPECT_EQ(unloadedName, "Other");  // the name stays readable after the unload
    EXPECT_FALSE(other.isLoaded());
    EXPECT_FALSE(obj);
    EXPECT_EQ(SceneManager::sceneCount(), 1);

    LogCapture log;
    // Only one scene is left by now, so the request is refused with a null operation and a logged
    // error, not an exception.
    EXPECT_EQ(SceneManager::UnloadSceneAsync(first), nullptr);  // the last loaded scene stays
    EXPECT_TRUE(log.Contains(LogType::Error, "last loaded scene"));
}

TEST_F(Scenes, ThrowingSubscribersAreLoggedAndTheOthersStillRun) {
    std::vector<std::string> events;
    SceneManager::AddSceneLoaded(
        [](Scene, LoadSceneMode) { throw common::FormatException("bad subscriber"); });
    // An int is no standard exception, so it tests the catch-all path, which logs an Error rather
    // than an Exception entry.
    SceneManager::AddSceneLoaded([](Scene, LoadSceneMode) { throw 7; });
    SceneManager::AddSceneLoaded([&](Scene s, LoadSceneMode) { events.push_back("loaded:" + s.name()); });
    SceneManager::AddSceneUnloaded([](Scene) { throw 7; });
    SceneManager::AddSceneUnloaded([&](Scene s) { events.push_back("unloaded:" + s.name()); });
    LogCapture log;
    auto op = SceneManager::LoadSceneAsync("Scenes/Other");
    ASSERT_TRUE(op);
    // The frame limit keeps a load that never completes from hanging the test, and no subscriber's
    // exception may escape from Frame.
    for (int i = 0; i < 6 && !op->isDone(); ++i) ASSERT_NO_THROW(Frame());
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(events, (std::vector<std::string>{"unloaded:Untitled", "loaded:Other"}));
    EXPECT_TRUE(log.Contains(LogType::Exception, "FormatException: bad subscriber"));
    // One error comes from the unloaded subscriber that throws 7 and one from the loaded
    // subscriber that does the same; the FormatException is logged under the other type.
    EXPECT_EQ(log.OfType(LogType::Error).size(), 2u);
    EXPECT_TRUE(log.Contains(LogType::Error, "unknown exception in a scene event subscriber"));
}

TEST_F(Scenes, UnknownSceneGivesNoOperation) {
    LogCapture log;
    EXPECT_EQ(SceneManager::LoadSceneAsync("Scenes/Nowhere"), nullptr);
    // A path that climbs out of the source folder gives no operation either, although a scene
    // called Game exists.
    EXPECT_EQ(SceneManager::LoadSceneAsync("../Scenes/Game"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "Scenes/Nowhere"));
}

TEST_F(Scenes, BrokenSceneFailsAndLeavesTheLoadedScenesAsTheyWere) {
    auto keep = SceneObject::Create("stays");
    LogCapture log;
    // The file exists, so an operation is returned; the bad content shows only later, through
    // failed() and error().
    auto op = SceneManager::LoadSceneAsync("Scenes/Broken");
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    // The message has to name both the file and the field, so that the faulty entry can be found.
    EXPECT_NE(op->error().find("Broken.scene.json"), std::string::npos) << op->error();
    EXPECT_NE(op->error().find("field 'tag'"), std::string::npos) << op->error();
    EXPECT_TRUE(keep);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Untitled");
    // Half came before the faulty object and was valid by itself, yet it must not be left in the
    // world.
    EXPECT_FALSE(SceneObject::Find("Half"));
    EXPECT_TRUE(log.Contains(LogType::Error, "Broken"));
}

TEST_F(Scenes, ADeeplyNestedSceneFailsWithTheLimitAndLeavesNothing) {
    std::string text = R"({"objects": [)";
    // Each pass opens one object and its list of children, and the second loop closes both with
    // "]}". The last "]}" written to the file closes the outer list and the root.
    for (int i = 0; i < 5'000; ++i) text += R"({"name": "n", "children": [)";
    for (int i = 0; i < 5'000; ++i) text += "]}";
    files.Write("Scenes/Deep.scene.json", text + "]}");
    LogCapture log;
    auto op = SceneManager::LoadSceneAsync("Scenes/Deep");
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_TRUE(op->isDone());
    // At 5,000 levels the file is far beyond the limit of 256, and the load has to end in an
    // ordinary error rather than exhaust the stack.
    EXPECT_NE(op->error().find("nested deeper than 256 levels"), std::string::npos) << op->error();
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    // No root may remain from the levels above the limit.
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
}

}  // namespace
