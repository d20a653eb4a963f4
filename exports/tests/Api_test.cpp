// Kaltrin.API, the screen log and the file packer.
#include "exports/Api.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "ExportsFixture.h"
#include "framework/AppFolders.h"

namespace exports {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty persistent folder at root/res. The root around it also has room for
// files that lie outside the persistent folder but are still removed with the test. The write
// budget is reset on both sides of a test because its count is kept by Kaltrin::Utils, not by the
// fixture.
class ApiTest : public testing::ExportsFixture {
  protected:
    void SetUp() override {
        ExportsFixture::SetUp();
        // The process id keeps test programs running at the same time out of each other's folders.
        root = fs::temp_directory_path() / ("hall_exports_api_" + std::to_string(::getpid()));
        // A run that was cut off may have left a folder under the same id.
        fs::remove_all(root);
        fs::create_directories(root / "res");
        framework::AppFolders::SetPersistentResourceFolder((root / "res").string());
        Kaltrin::Utils::ResetWriteBudget();
    }
    void TearDown() override {
        Kaltrin::Utils::ResetWriteBudget();
        Kaltrin::API::Reset();
        // The folder setting is undone before its folder is deleted, and the base fixture, set up
        // first, is torn down last.
        framework::AppFolders::Reset();
        fs::remove_all(root);
        ExportsFixture::TearDown();
    }
    // Creates missing parent folders first, since opening a stream does not. The stream is a
    // temporary, so the file is closed and complete when the statement ends.
    void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A missing file reads as an empty text, so tests that care about existence ask fs::exists
    // instead.
    std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A pack in the packer's format holding these files.
    static std::string Pack(const std::vector<std::pair<std::string, std::string>>& files) {
        // The layout is the four letters, a 4-byte file count, then for each file a 2-byte name
        // length, the name, an 8-byte content size and the content. Numbers are copied in the
        // machine's own byte order. One file "a.txt" holding "x" gives 8 + 2 + 5 + 8 + 1 = 24
        // bytes.
        std::string out = "HPAK";
        const auto count = static_cast<std::uint32_t>(files.size());
        out.append(reinterpret_cast<const char*>(&count), 4);
        for (const auto& [name, bytes] : files) {
            // The fixed-width types set how many bytes are appended below, so the casts and the
            // literal sizes 2, 4 and 8 have to change together.
            const auto len = static_cast<std::uint16_t>(name.size());
            const auto size = static_cast<std::uint64_t>(bytes.size());
            out.append(reinterpret_cast<const char*>(&len), 2).append(name);
            out.append(reinterpret_cast<const char*>(&size), 8).append(bytes);
        }
        return out;
    }
    // Every file below a folder with its content, links not followed.
    std::map<std::string, std::string> Tree(const fs::path& dir) {
        std::map<std::string, std::string> out;
        // The iterator does not descend into linked folders unless asked to, which keeps the
        // contents of a link's target out of the map.
        for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
             ++it) {
            const std::string name = fs::relative(it->path(), dir).generic_string();
            // Asked before is_regular_file, which follows links and would take a link to a file
            // for the file itself. Plain folders get no entry, so two trees that differ only in
            // empty folders compare equal.
            if (it->is_symlink())
                out[name] = "-> " + fs::read_symlink(it->path()).string();
            else if (it->is_regular_file())
                out[name] = Read(it->path());
        }
        return out;
    }
    fs::path root;
};

// Services of a phone that this client lacks must leave a record that can be read back and an Info
// line saying that nothing was done.
TEST_F(ApiTest, PhoneServicesAreRecordedAndSaidNotDone) {
    framework::LogCapture log;
    Run("Kaltrin.API.OpenWebView('https://example.invalid') Kaltrin.API.Vibrate() "
        "Kaltrin.API.SharePicture('shot.png')");
    // The address is recorded, but no web view is open: none was shown.
    EXPECT_FALSE(Eval<bool>("Kaltrin.API.IsWebViewOpen()"));
    EXPECT_EQ(Kaltrin::API::WebViewUrl(), "https://example.invalid");
    EXPECT_EQ(Kaltrin::API::VibrateRequests(), 1);
    EXPECT_EQ(Kaltrin::API::LastSharedPicture(), "shot.png");
    // The text is streamed into the failure message, because the three checks share one source
    // line.
    for (const char* text : {"no web view", "cannot vibrate", "was not shared"})
        EXPECT_TRUE(log.Contains(framework::LogLevel::Info, text)) << text;
    EXPECT_FALSE(Eval<bool>("Kaltrin.API.IsPointerOverUI()"));
    // Closing with no view open is accepted and changes nothing.
    Run("Kaltrin.API.CloseWebView()");
    EXPECT_FALSE(Eval<bool>("Kaltrin.API.IsWebViewOpen()"));
}

TEST_F(ApiTest, TheScreenLogKeepsItsLastLines) {
    // Four lines go into a log that holds two, so the two oldest fall out.
    Run("Kaltrin.ScreenLogger.MaxLines = 2 for i = 1, 4 do Kaltrin.ScreenLogger.Log('line ' .. i) end");
    EXPECT_EQ(Eval<std::string>("Kaltrin.ScreenLogger.Text"), "line 3\nline 4");
    // The limit has a floor of one line, and lowering it trims the lines already held without
    // waiting for the next Log call.
    Run("Kaltrin.ScreenLogger.MaxLines = 0");
    EXPECT_EQ(Eval<int>("Kaltrin.ScreenLogger.LineCount"), 1);
    // The logger's settings are not held by the fixture, so the test empties it and raises the
    // limit again for whatever runs after it.
    Run("Kaltrin.ScreenLogger.Clear() Kaltrin.ScreenLogger.MaxLines = 50");
}

// Covers the round trip first, then the ways in which a path or a pack can be refused.
TEST_F(ApiTest, FilesPackAndUnpackWithinThePersistentFolder) {
    Write(root / "res/save/a.txt", "alpha");
    // The length is passed explicitly because the content begins with a zero byte, where a plain C
    // string would end.
    Write(root / "res/save/sub/b.bin", std::string("\0\1\2", 3));
    // Both calls return the number of files handled, here a.txt and sub/b.bin.
    EXPECT_EQ(Eval<int>("Kaltrin.Utils.PackFiles('save', 'packs/save.pak')"), 2);
    EXPECT_EQ(Eval<int>("Kaltrin.Utils.UnpackFiles('packs/save.pak', 'restored')"), 2);
    // Names in a pack are relative to the packed folder: the file comes back as restored/a.txt,
    // without "save".
    EXPECT_EQ(Read(root / "res/restored/a.txt"), "alpha");
    EXPECT_EQ(Read(root / "res/restored/sub/b.bin"), std::string("\0\1\2", 3));
    // Paths out of the folder, and a pack whose names would leave its target, are refused.
    for (const char* code :
         {"Kaltrin.Utils.PackFiles('save', '../out.pak')", "Kaltrin.Utils.PackFiles('/etc', 'x')",
          "Kaltrin.Utils.UnpackFiles('packs/save.pak', '../x')"})
        EXPECT_NE(Error(code).find("leaves the persistent folder"), std::string::npos) << code;
    // Built by hand field by field, in the same layout as Pack writes, with a name that climbs one
    // folder up.
    std::string evil = "HPAK";
    const std::uint32_t one = 1;
    evil.append(reinterpret_cast<const char*>(&one), 4);
    const std::string name = "../escaped.txt";
    const auto len = static_cast<std::uint16_t>(name.size());
    evil.append(reinterpret_cast<const char*>(&len), 2).append(name);
    const std::uint64_t size = 1;
    evil.append(reinterpret_cast<const char*>(&size), 8).append("x");
    Write(root / "res/evil.pak", evil);
    EXPECT_NE(Error("Kaltrin.Utils.UnpackFiles('evil.pak', 'out')").find("leaves its folder"),
              std::string::npos);
    // This is where "out/../escaped.txt" would have landed.
    EXPECT_FALSE(fs::exists(root / "res/escaped.txt"));
    // Twelve bytes cover the 8-byte header, the 2-byte name length and only 2 of the name's 14
    // bytes, so the pack ends inside the name.
    Write(root / "res/cut.pak", evil.substr(0, 12));
    EXPECT_NE(Error("Kaltrin.Utils.UnpackFiles('cut.pak', 'out')").find("cut short"), std::string::npos);
}

// Packing writes nothing over what the client reads at boot (the settings store, a game's bundle,
// a signature) and goes through no link at any step of a path below the persistent folder, to
// read or to write: each refusal says why, on the log too, and leaves every file as it was.
TEST_F(ApiTest, PackingRefusesProtectedNamesAndLinksAtAnyStep) {
    const fs::path res = root / "res";
    // A sibling of the persistent folder, used as the target of the links. It is below root, so
    // TearDown removes it.
    const fs::path outside = root / "outside";
    // One refusal: a label for failure messages, an optional step that prepares the files, the
    // script call, and a part of the error expected from it.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* code;
        const char* error;
    };
    // The lambdas capture res and outside by reference, which holds because the table is used only
    // within this test.
    const std::vector<Case> cases = {
        {"pack over the store", nullptr, "Kaltrin.Utils.PackFiles('save', 'GuardedPrefs.db')",
         "never writes over the settings store's files: GuardedPrefs.db"},
        {"pack over the store, named with empty and '.' steps", nullptr,
         "Kaltrin.Utils.PackFiles('save', './/GuardedPrefs.db/./')", "settings store's files"},
        {"pack over the store's write-ahead log", nullptr,
         "Kaltrin.Utils.PackFiles('save', 'GuardedPrefs.db-wal')", "settings store's files"},
        {"pack over a journal in another folder", nullptr,
         "Kaltrin.Utils.PackFiles('save', 'old/GuardedPrefs.db-journal')", "settings store's files"},
        {"pack over a bundle", nullptr, "Kaltrin.Utils.PackFiles('save', 'Games/devuder/game.devuder')",
         "never writes over a game's bundle"},
        {"pack over another game's signature", nullptr,
         "Kaltrin.Utils.PackFiles('save', 'Games/other/game.other.sig')",
         "never writes over a bundle's signature"},
        {"pack from a linked folder", [&] { fs::create_directory_symlink(outside, res / "linked"); },
         "Kaltrin.Utils.PackFiles('linked', 'p.pak')", "linked is a link"},
        {"pack from below a linked folder",
         [&] {
             // The link sits in the middle of the path and the last step, deep, is a real folder.
             // Checking only the end of the path would miss it.
             fs::create_directories(outside / "deep");
             fs::create_directory_symlink(outside, res / "save/up");
         },
         "Kaltrin.Utils.PackFiles('save/up/deep', 'p.pak')", "save/up is a link"},
        {"pack into a linked folder", [&] { fs::create_directory_symlink(outside, res / "packs"); },
         "Kaltrin.Utils.PackFiles('save', 'packs/p.pak')", "packs is a link"},
        {"pack over a linked file", [&] { fs::create_symlink(outside / "victim", res / "p.pak"); },
         "Kaltrin.Utils.PackFiles('save', 'p.pak')", "p.pak is a link"},
        {"pack over a hard link", [&] { fs::create_hard_link(res / "GuardedPrefs.db", res / "p.pak"); },
         "Kaltrin.Utils.PackFiles('save', 'p.pak')", "p.pak is a link (it has other hard links)"},
        {"unpack into the store",
         [&] {
             // The target is '.', so the error names the file with that step in front.
             Write(res / "in.pak", Pack({{"GuardedPrefs.db", "x"}}));
         },
         "Kaltrin.Utils.UnpackFiles('in.pak', '.')",
         "never writes over the settings store's files: ./GuardedPrefs.db"},
        {"unpack a bundle",
         [&] {
             // The harmless a.txt comes first. As the tree must stay unchanged, a refusal has to
             // come before any entry is written, not when the bad one is reached.
             Write(res / "in.pak", Pack({{"a.txt", "x"}, {"devuder/game.devuder", "x"}}));
         },
         "Kaltrin.Utils.UnpackFiles('in.pak', 'Games')",
         "never writes over a game's bundle: Games/devuder/game.devuder"},
        {"unpack a signature",
         [&] {
             Write(res / "in.pak", Pack({{"a.txt", "x"}, {"other/game.other.sig", "x"}}));
         },
         "Kaltrin.Utils.UnpackFiles('in.pak', 'Games')", "never writes over a bundle's signature"},
        {"unpack from a linked pack",
         [&] {
             Write(outside / "real.pak", Pack({{"a.txt", "x"}}));
             // The pack behind the link is valid, so only the link can be the cause of the
             // refusal.
             fs::create_symlink(outside / "real.pak", res / "in.pak");
         },
         "Kaltrin.Utils.UnpackFiles('in.pak', 'out')", "in.pak is a link"},
        {"unpack from below a linked folder",
         [&] {
             Write(outside / "real.pak", Pack({{"a.txt", "x"}}));
             // Here the pack itself is a plain file and the folder above it is the link.
             fs::create_directory_symlink(outside, res / "dl");
         },
         "Kaltrin.Utils.UnpackFiles('dl/real.pak', 'out')", "dl is a link"},
        {"unpack into a linked folder",
         [&] {
             Write(res / "in.pak", Pack({{"a.txt", "x"}}));
             fs::create_directory_symlink(outside, res / "out");
         },
         "Kaltrin.Utils.UnpackFiles('in.pak', 'out')", "out is a link"},
        {"unpack through a linked folder inside the target",
         [&] {
             Write(res / "in.pak", Pack({{"a.txt", "x"}, {"sub/b.txt", "x"}}));
             fs::create_directories(res / "out");
             // The target folder is real; the link is met only when the entry sub/b.txt is placed.
             fs::create_directory_symlink(outside, res / "out/sub");
         },
         "Kaltrin.Utils.UnpackFiles('in.pak', 'out')", "out/sub is a link"},
        {"unpack over a linked file",
         [&] {
             Write(res / "in.pak", Pack({{"a.txt", "x"}, {"victim", "x"}}));
             fs::create_directories(res / "out");
             // Writing through this link would change outside/victim, which the second tree
             // comparison would show.
             fs::create_symlink(outside / "victim", res / "out/victim");
         },
         "Kaltrin.Utils.UnpackFiles('in.pak', 'out')", "out/victim is a link"},
    };
    // Every case starts from the same files, so the order of the table does not matter.
    for (const Case& c : cases) {
        // Removing a tree deletes the links in it, not what they point to; the outside folder is
        // therefore cleared on its own.
        fs::remove_all(res);
        fs::remove_all(outside);
        Write(res / "save/a.txt", "alpha");
        Write(res / "GuardedPrefs.db", "store");
        Write(res / "Games/devuder/game.devuder", "bundle");
        Write(res / "Games/other/game.other.sig", "signature");
        Write(outside / "victim", "outside");
        if (c.arrange) c.arrange();
        // Taken after arrange, so the links and packs it made count as part of the state to be
        // kept.
        const auto resBefore = Tree(res);
        const auto outsideBefore = Tree(outside);
        // A new capture for each case, so that a warning from an earlier one cannot satisfy the
        // check.
        framework::LogCapture log;
        const std::string error = Error(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(log.Contains(framework::LogLevel::Warning, c.error)) << c.what;
        // A hard link shares its content with the store file, so a write through p.pak would show
        // up here under GuardedPrefs.db as well.
        EXPECT_EQ(Tree(res), resBefore) << c.what;
        EXPECT_EQ(Tree(outside), outsideBefore) << c.what;
    }
    // Links inside a packed folder are not followed: neither the linked file nor the linked folder
    // is packed.
    fs::create_symlink(outside / "victim", res / "save/l.txt");
    fs::create_directory_symlink(outside, res / "save/up");
    // Runs on the files left by the last case. The save folder now holds a.txt and two links, and
    // only a.txt is counted.
    EXPECT_EQ(Eval<int>("Kaltrin.Utils.PackFiles('save', 'p.pak')"), 1);
    EXPECT_EQ(Eval<int>("Kaltrin.Utils.UnpackFiles('p.pak', 'back')"), 1);
    // Comparing the whole tree also proves that nothing was unpacked for the links.
    EXPECT_EQ(Tree(res / "back"), (std::map<std::string, std::string>{{"a.txt", "alpha"}}));
}

// What packing writes has a total: packs and unpacks count against it, one that would pass it is
// refused before its first byte, and exactly reaching it is allowed.
TEST_F(ApiTest, PackingWritesNoMoreThanItsBudget) {
    const fs::path res = root / "res";
    Write(res / "save/a.txt", std::string(400, 'a'));
    // 8 + 10 + 5 + 400 = 423 bytes. The first 8 are the four letters and the count; the 10 are the
    // name length and the content size.
    constexpr std::uint64_t kPack = 8 + 10 + 5 + 400;  // header, one file's header, name, content
    // Room for two packs and one unpacked copy: 2 * 423 + 400 = 1246 bytes.
    Kaltrin::Utils::SetWriteBudget(2 * kPack + 400);
    EXPECT_EQ(Eval<int>("Kaltrin.Utils.PackFiles('save', 'p1.pak')"), 1);
    EXPECT_EQ(fs::file_size(res / "p1.pak"), kPack);
    EXPECT_EQ(Eval<int>("Kaltrin.Utils.PackFiles('save', 'p2.pak')"), 1);
    // A pack is charged for its whole size, headers included, which makes 846 so far.
    EXPECT_EQ(Kaltrin::Utils::BytesWritten(), 2 * kPack);

    framework::LogCapture log;
    // 846 + 423 = 1269 would pass 1246, and the error states all three numbers.
    EXPECT_NE(Error("Kaltrin.Utils.PackFiles('save', 'p3.pak')")
                  .find("the write budget of file packing would be passed (pack_write_budget = 1246 bytes, "
                        "846 written, 423 asked) for p3.pak"),
              std::string::npos);
    EXPECT_TRUE(
        log.Contains(framework::LogLevel::Warning, "Kaltrin.Utils.PackFiles: refused: the write budget"));
    EXPECT_FALSE(fs::exists(res / "p3.pak"));
    // Over an existing pack: refused before it is emptied.
    EXPECT_NE(Error("Kaltrin.Utils.PackFiles('save', 'p1.pak')").find("pack_write_budget"),
              std::string::npos);
    // The old pack still has its full size, so the budget was checked before the file was opened
    // for writing.
    EXPECT_EQ(fs::file_size(res / "p1.pak"), kPack);

    // Unpacking is charged for file contents only: 846 + 400 = 1246.
    EXPECT_EQ(Eval<int>("Kaltrin.Utils.UnpackFiles('p1.pak', 'one')"), 1);  // 400 bytes: exactly the budget
    EXPECT_EQ(Kaltrin::Utils::BytesWritten(), Kaltrin::Utils::WriteBudget());
    EXPECT_NE(Error("Kaltrin.Utils.UnpackFiles('p1.pak', 'two')").find("pack_write_budget"),
              std::string::npos);
    // Not even the target folder is made when the budget refuses an unpack.
    EXPECT_FALSE(fs::exists(res / "two"));
    // A refused request adds nothing to the count.
    EXPECT_EQ(Kaltrin::Utils::BytesWritten(), Kaltrin::Utils::WriteBudget());
}

}  // namespace
}  // namespace exports
