// Asset bundles: good, missing, corrupt and unsafe archives, loading and unloading.
#include "engine/testing/EngineFixture.h"
#include "engine/testing/TestFiles.h"
#include "engine/testing/TestZip.h"

using namespace engine;
using engine::testing::EngineTest;

namespace {

using engine::testing::Entries;
using engine::testing::MakeZip;

// Carries a single sprite reference so that a template can name an asset of its own bundle. The
// tests read the field back after Instantiate to see which asset the reference was resolved to.
struct Face : Behaviour {
    static constexpr const char* kScriptName = "Test.Face";
    Handle<Sprite> sprite;
    // Ties the key "sprite" in a template's "fields" to the member. The string must match the JSON
    // used in kGood and in the Panel template below, or the reference would not reach the member.
    template <class D>
    static void Describe(D& d) {
        d.template base<Behaviour>();
        d.template field<&Face::sprite>("sprite");
    }
};

// The order of the entries counts: tests index allAssets() by it. The scene is no asset, so the
// five entries give four assets: 0 the Lua text, 1 the sprite, 2 the template, 3 "notes".
const Entries kGood = {
    {"lua/lua_main.lua.txt", "return {}"},
    {"sprites/num_3.sprite.json", R"({"width": 64, "height": 60, "texture": "atlas"})"},
    {"ChatPanel_Emoji_Bye.template.json",
     R"({"name": "Bye", "components": [{"type": "Test.Face", "fields": {"sprite": {"asset": "num_3"}}}]})"},
    {"Scenes/LuaGameScene.scene.json", R"({"objects": [{"name": "Kaltrin.LuaActivity"}]})"},
    {"notes", "no extension"},
};

// Every test writes its archives into its own temporary folder, loads them through a request and
// steps frames until the request ends.
class Bundles : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Makes "Test.Face" known by name; the templates in these archives name it in their
        // "components" and could not be built without it.
        ComponentRegistry::Register<Face>();
    }
    // Steps frames until the request is done, recording its progress each frame.
    template <class R>
    std::vector<float> Run(const std::shared_ptr<R>& r) {
        // The first value is taken before any frame, so the list is one longer than the number of
        // frames stepped: {0, 0.5, 1} means two frames.
        std::vector<float> p{r->progress()};
        // The cap of 20 frames turns a request that never ends into a failed expectation below
        // instead of a hanging test.
        for (int i = 0; i < 20 && !r->isDone(); ++i) {
            Frame();
            p.push_back(r->progress());
        }
        EXPECT_TRUE(r->isDone());
        return p;
    }
    Handle<AssetBundle> Load(const Entries& e) {
        // MakeZip writes the file as well as returning its bytes, so the archive is on disk before
        // the request is made. An empty result means an empty path. The file name is fixed: a
        // second Load in the same test writes over the first archive.
        auto req = AssetBundle::LoadFromFileAsync(
            MakeZip(e, files.str() + "/b.zip").empty() ? "" : files.str() + "/b.zip");
        Run(req);
        return req->assetBundle();
    }
    engine::testing::TempFolder files;
};

TEST_F(Bundles, LoadsFileThenAllAssetsWithRisingProgress) {
    std::string path = files.str() + "/game.devuder";
    auto bytes = MakeZip(kGood, path);
    std::vector<std::uint8_t> seen;
    // The check accepts the bytes by returning an empty optional; a string in it would refuse them
    // and become part of the request's error.
    auto req = AssetBundle::LoadFromFileAsync(path, [&](const std::vector<std::uint8_t>& b) {
        seen = b;
        return std::optional<std::string>();
    });
    // Two frames finish the request: 0 before the first, 0.5 after it, 1 after the second.
    EXPECT_EQ(Run(req), (std::vector<float>{0, 0.5f, 1}));
    EXPECT_EQ(seen, bytes);  // the check saw the file's bytes before parsing
    EXPECT_EQ(req->bytes(), bytes);
    Handle<AssetBundle> bundle = req->assetBundle();
    ASSERT_TRUE(bundle) << req->error();
    // A scene path keeps its folder and loses only ".scene.json"; LoadSceneAsync below takes the
    // same form.
    EXPECT_EQ(bundle->GetAllScenePaths(), (std::vector<std::string>{"Scenes/LuaGameScene"}));

    auto all = bundle->LoadAllAssetsAsync();
    auto progress = Run(all);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1);
    ASSERT_EQ(all->allAssets().size(), 4u);
    // Only the last extension goes from a text's name, so "lua_main.lua.txt" becomes
    // "lua_main.lua", while "num_3.sprite.json" loses both parts of its ending.
    auto text = HandleCast<TextAsset>(all->allAssets()[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetName(), "lua_main.lua");
    EXPECT_EQ(text->text(), "return {}");
    auto sprite = HandleCast<Sprite>(all->allAssets()[1]);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->GetName(), "num_3");
    EXPECT_EQ(sprite->height(), 60);
    // An entry without an extension is still an asset: it becomes a text under its full name.
    EXPECT_EQ(HandleCast<TextAsset>(all->allAssets()[3])->GetName(), "notes");

    // Scenes in the loaded bundle can be loaded by path.
    SceneManager::AddSceneSource(std::make_shared<LoadedBundlesSceneSource>());
    auto op = SceneManager::LoadSceneAsync("Scenes/LuaGameScene");
    ASSERT_TRUE(op);
    Run(op);
    EXPECT_TRUE(SceneObject::Find("Kaltrin.LuaActivity"));

    // A template from the bundle finds its sprite in the same bundle.
    auto emoji = Object::Instantiate(bundle->LoadAsset("ChatPanel_Emoji_Bye"));
    EXPECT_EQ(emoji->GetComponent<Face>()->sprite, sprite);
    EXPECT_EQ(bundle->LoadAsset("num_3"), Handle<Object>(sprite));  // loaded once

    // No frame is stepped after this call, so the handles below must turn false at once, not at
    // the end of a frame.
    bundle->Unload(true);
    EXPECT_FALSE(bundle);
    EXPECT_FALSE(sprite);
    EXPECT_FALSE(text);
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_TRUE(emoji);  // instances are scene objects, not the bundle's
}

// The counterpart of Unload(true): the bundle itself goes, but an asset already taken from it
// stays alive, and its handle stays valid.
TEST_F(Bundles, UnloadWithoutObjectsKeepsLoadedAssets) {
    auto bundle = Load(kGood);
    ASSERT_TRUE(bundle);
    auto sprite = bundle->LoadAsset<Sprite>("num_3");
    bundle->Unload(false);
    EXPECT_FALSE(bundle);
    EXPECT_TRUE(sprite);
}

TEST_F(Bundles, MissingFileFailsTheRequest) {
    LogCapture log;
    // Nothing is thrown for a missing file. The request still reaches isDone, which Run checks,
    // and reports the failure through a null bundle, its error text and an error in the log.
    auto req = AssetBundle::LoadFromFileAsync(files.str() + "/nothing.bundle");
    Run(req);
    EXPECT_FALSE(req->assetBundle());
    EXPECT_NE(req->error().find("nothing.bundle"), std::string::npos);
    EXPECT_TRUE(log.Contains(LogType::Error, "nothing.bundle"));
}

TEST_F(Bundles, RefusedBytesFailTheRequest) {
    std::string path = files.str() + "/b.zip";
    MakeZip(kGood, path);
    // The archive is the same good one as elsewhere, so only the check's answer can make this
    // request fail. Its message must come through in the error.
    auto req = AssetBundle::LoadFromFileAsync(
        path, [](const auto&) { return std::optional<std::string>("bad signature"); });
    Run(req);
    EXPECT_FALSE(req->assetBundle());
    EXPECT_NE(req->error().find("bad signature"), std::string::npos);
}

TEST_F(Bundles, CorruptOrTruncatedArchivesFailCleanly) {
    auto good = MakeZip(kGood, files.str() + "/g.zip");
    // The truncated case keeps the first half of the file. A zip has its central directory at the
    // end, so the early entries are still there but the list of them is gone.
    std::vector<std::vector<std::uint8_t>> cases = {
        {},                                                                       // empty
        std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2),  // truncated
        std::vector<std::uint8_t>(300, 0x5a),                                     // not a zip at all
    };
    for (auto& bytes : cases) {
        LogCapture log;
        auto req = AssetBundle::LoadFromMemoryAsync(bytes, "case.zip");
        Run(req);
        EXPECT_FALSE(req->assetBundle());
        EXPECT_NE(req->error().find("case.zip"), std::string::npos) << req->error();
    }
    // A failed load must not leave a half-opened bundle in the list of loaded ones.
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(Bundles, CorruptEntryDataFailsTheAssetLoadAndLeavesNothing) {
    const std::string payload(4000, 'x');  // stored compressed; a flipped byte breaks it
    auto bytes = MakeZip({{"a.sprite.json", R"({"width": 1, "height": 1})"}, {"big.txt", payload}},
                         files.str() + "/c.zip");
    // The - 1 leaves out the literal's closing zero, which the archive does not hold after the
    // name. The first match is the local header's copy of the name, as the central directory comes
    // after all entry data. The name takes 7 bytes, so at + 12 lies past it, within the 4000
    // packed characters' data.
    auto at = std::search(bytes.begin(), bytes.end(), std::begin("big.txt"), std::end("big.txt") - 1);
    ASSERT_NE(at, bytes.end());
    // The local header is followed by the name and the compressed data.
    *(at + 12) ^= 0xff;
    auto req = AssetBundle::LoadFromMemoryAsync(bytes, "c.zip");
    Run(req);
    Handle<AssetBundle> bundle = req->assetBundle();
    // Opening the archive does not notice the damage; it shows only when the entry is unpacked by
    // the asset load below.
    ASSERT_TRUE(bundle) << req->error();
    auto all = bundle->LoadAllAssetsAsync();
    Run(all);
    // One bad entry fails the whole request. The sprite before it is intact, yet allAssets() stays
    // empty rather than holding part of the bundle.
    EXPECT_TRUE(all->failed());
    EXPECT_NE(all->error().find("c.zip:big.txt"), std::string::npos) << all->error();
    EXPECT_TRUE(all->allAssets().empty());
}

TEST_F(Bundles, EntriesThatLeaveTheArchiveFolderAreRefused) {
    // Four ways out of the folder: straight up, an absolute path, one step down and two up, and
    // the same kind of climb written with backslashes.
    for (const char* name : {"../evil.txt", "/etc/evil.txt", "a/../../evil.txt", "a\\..\\evil.txt"}) {
        auto bytes = MakeZip({{"ok.txt", "fine"}, {name, "bad"}}, files.str() + "/t.zip");
        auto req = AssetBundle::LoadFromMemoryAsync(bytes, "t.zip");
        Run(req);
        EXPECT_FALSE(req->assetBundle()) << name;
        // The harmless "ok.txt" does not rescue the archive: a single such name refuses all of it
        // when it is opened, before any asset is asked for.
        EXPECT_NE(req->error().find("leave the archive"), std::string::npos) << req->error();
    }
}

TEST_F(Bundles, MalformedSpriteEntryNamesTheEntry) {
    auto bundle = Load({{"s.sprite.json", R"({"width": -1, "height": 2})"}});
    ASSERT_TRUE(bundle);
    try {
        // The bundle opens although the width is negative, because the sprite is read only here. A
        // direct LoadAsset has no request to hold an error, so it throws, and the message must
        // name the entry.
        bundle->LoadAsset("s");
        FAIL();
    } catch (const common::FormatException& e) {
        EXPECT_NE(std::string(e.what()).find("s.sprite.json"), std::string::npos) << e.what();
    }
}

TEST_F(Bundles, AnAssetReferenceSkipsSameNamedAssetsOfAnotherClass) {
    // A panel's script and its sprite share the name, the script first in the archive.
    auto bundle = Load({
        {"lua/Bye.txt", "return {}"},
        {"sprites/Bye.sprite.json", R"({"width": 8, "height": 8})"},
        {"Panel.template.json",
         R"({"name": "Panel", "components": [{"type": "Test.Face", "fields": {"sprite": {"asset": "Bye"}}}]})"},
    });
    ASSERT_TRUE(bundle);
    auto panel = Object::Instantiate(bundle->LoadAsset("Panel"));
    // The reference sits in a Handle<Sprite>, so the text "Bye" is passed over although it comes
    // first in the archive. The width of 8 shows that the right entry was read.
    auto sprite = panel->GetComponent<Face>()->sprite;
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->width(), 8);
    EXPECT_TRUE(HandleCast<TextAsset>(bundle->LoadAsset("Bye")));  // by name alone: the first entry
}

// Reads of the injected clock move it on by one millisecond: loading then costs frame time.
class TickingClock final : public IClock {
  public:
    double Seconds() const override { return now_ += 0.001; }
    // The wall clock stands still; only Seconds() moves, and that is what the budget is measured
    // with.
    std::int64_t WallTicks() const override { return VirtualClock::kDefaultStartTicks; }

  private:
    // Mutable because Seconds() is const in the interface but has to move the time on with each
    // read.
    mutable double now_ = 0;
};

TEST_F(Bundles, ALoadSpendsAFrameBudgetNotAFixedCountOfAssets) {
    Entries many;
    for (int i = 0; i < 500; ++i) many.push_back({"t" + std::to_string(i) + ".txt", "x"});
    auto bundle = Load(many);
    ASSERT_TRUE(bundle);

    // With a clock that stands still while the frame runs, the disk is all that limits the load.
    auto all = bundle->LoadAllAssetsAsync();
    // A single frame must finish all 500 assets: virtual time does not pass during the frame, so
    // the budget is never used up.
    Frame();
    ASSERT_TRUE(all->isDone());
    EXPECT_EQ(all->allAssets().size(), 500u);
    bundle->Unload(true);

    // With loading costing time, each frame makes progress and stops at its budget (8 ms).
    bundle = Load(many);
    // Set only after Load, whose Run steps frames on the fixture's own clock. From here on the
    // loop calls FrameLoop::Step directly, as this clock moves by being read.
    Clock::Set(std::make_shared<TickingClock>());
    all = bundle->LoadAllAssetsAsync();
    std::size_t frames = 0;
    // The limit of 1000 frames ends the loop if the load stalls, and the check after it then
    // fails.
    for (float before = 0; !all->isDone() && frames < 1000; ++frames) {
        FrameLoop::Step();
        EXPECT_GT(all->progress(), before);
        // At one millisecond a read, a budget of 8 ms leaves room for at most nine assets a frame,
        // which is 9 / 500 = 0.018 of the progress. The small extra term absorbs float rounding.
        EXPECT_LE(all->progress() - before, 9.0f / 500 + 1e-6f);
        before = all->isDone() ? 1 : all->progress();
    }
    EXPECT_TRUE(all->isDone());
    // The division is of integers: 500 / 9 gives 55. At nine assets a frame the load needs 56
    // frames, so a load that ignored the budget would fall far below this bound.
    EXPECT_GE(frames, 500u / 9);
}

// An asset kind defined outside the engine, as the UI layer defines materials.
struct Note final : Object {
    static constexpr const char* kScriptName = "Test.Note";
    std::string text;
    // Shows the three results a reader can give: an exception whose message starts with the
    // origin, null for text it makes nothing of, or a new note owned by the caller. The name
    // arrives without folder and extension, as "Hello" for "notes/Hello.note.json".
    static std::unique_ptr<Object> Read(std::string_view text, const std::string& origin, std::string name) {
        if (text == "bad") throw common::FormatException(origin + ": not a note");
        if (text.empty()) return nullptr;
        auto note = std::make_unique<Note>();
        note->SetName(std::move(name));
        note->text = std::string(text);
        return note;
    }
};

TEST_F(Bundles, AnAddedFileKindBecomesItsAssetInBundlesAndTheResourcesFolder) {
    // Has to come before the asset loads below, so that ".note.json" entries go to Note::Read.
    AddAssetFileKind(".note.json", &Note::Read);
    auto bundle = Load({{"notes/Hello.note.json", "hi"},
                        {"Bad.note.json", "bad"},
                        {"Empty.note.json", ""},
                        {"Hello.txt", "a text of the same name"}});
    ASSERT_TRUE(bundle);
    // Two entries answer to "Hello"; the note stands first in the archive, so it is the one found
    // by name alone.
    auto note = HandleCast<Note>(bundle->LoadAsset("Hello"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text, "hi");
    EXPECT_EQ(bundle->LoadAsset("Hello"), Handle<Object>(note));  // made once
    // "Bad" makes Read throw, "Empty" makes it return null. The caller must see the same in both
    // cases: a FormatException naming the entry.
    for (const char* name : {"Bad", "Empty"}) {
        try {
            bundle->LoadAsset(name);
            ADD_FAILURE() << name;
        } catch (const common::FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string(name) + ".note.json"), std::string::npos)
                << e.what();
        }
    }
    bundle->Unload(true);
    EXPECT_FALSE(note);

    files.Write("res/notes/Hello.note.json", "from the folder");
    Resources::SetFolder(files.str() + "/res");
    // The path is relative to the resources folder and has no extension, while the asset's own
    // name is just the last part, "Hello".
    auto loaded = Resources::Load<Note>("notes/Hello");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetName(), "Hello");
    EXPECT_EQ(loaded->text, "from the folder");
}

}  // namespace

TEST_F(Bundles, ResourcesByPathComeFromTheFolderFirstThenFromTheLoadedBundles) {
    auto bundle = Load({{"ChatPanel/Cell.template.json", R"({"name": "FromBundle"})"},
                        {"ChatPanel/Frames/f.sprite.json", R"({"width": 2, "height": 2})"},
                        {"ChatPanel/notes.txt", "in the bundle"},
                        {"Shared.template.json", R"({"name": "FromBundle"})"}});
    ASSERT_TRUE(bundle);
    files.Write("res/Shared.template.json", R"({"name": "FromFolder"})");
    Resources::SetFolder(files.str() + "/res");
    struct Case {
        const char* path;
        const char* name;  // of the asset found; empty: none
    };
    // A path must match in full, without its extension: "Cell" alone,
    // "ChatPanel/Cell.template.json" and a path that starts with ".." all find nothing. "Shared"
    // exists in both places, but the asset is called "Shared" either way, so this table cannot
    // tell which one was found.
    for (const Case& c : std::vector<Case>{{"ChatPanel/Cell", "Cell"},
                                           {"ChatPanel/Frames/f", "f"},
                                           {"ChatPanel/notes", "notes"},
                                           {"Shared", "Shared"},
                                           {"Cell", ""},
                                           {"ChatPanel/Cell.template.json", ""},
                                           {"../ChatPanel/Cell", ""}}) {
        Handle<Object> found = Resources::Load(c.path);
        EXPECT_EQ(found ? found->GetName() : "", c.name) << c.path;
    }
    // An instance takes its name from the template's JSON, not from the file, which reveals the
    // source: the folder wins for "Shared", and the bundle serves what the folder lacks.
    EXPECT_EQ(Object::Instantiate(Resources::Load("Shared"))->GetName(), "FromFolder");
    EXPECT_EQ(Object::Instantiate(Resources::Load("ChatPanel/Cell"))->GetName(), "FromBundle");
    // "ChatPanel/Cell" was loaded twice by now; neither of those earlier results may keep the path
    // working once the bundle's assets are gone.
    bundle->Unload(true);
    EXPECT_FALSE(Resources::Load("ChatPanel/Cell")) << "gone with its bundle";
}
