// Reading files that may come from downloads.
#include "common/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test works in a folder of its own under the temporary directory. The two random numbers in
// its name keep runs at the same time apart, and TearDown removes it with all that the test made.
class Files : public ::testing::Test {
  public:
    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("hall_files_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& content) {
        // The temporary stream closes at the end of the statement, so the content is written out
        // before the path is returned.
        std::ofstream(dir / name, std::ios::binary) << content;
        return (dir / name).string();
    }
    fs::path dir;
};

TEST_F(Files, OnlyRegularFilesUpToTheCapAreRead) {
    struct Case {
        const char* what;
        std::function<std::string(Files&)> make;  // returns the path
        std::uint64_t cap;
        const char* error;  // part of the error text; nullptr when it reads
        std::string content;
    };
    // "hello" is exactly as long as its cap of 5, which shows that the cap is inclusive; one byte
    // more is refused.
    const std::vector<Case> cases = {
        {"regular", [](Files& t) { return t.Write("a", "hello"); }, 5, nullptr, "hello"},
        {"empty", [](Files& t) { return t.Write("e", ""); }, 5, nullptr, ""},
        {"over the cap", [](Files& t) { return t.Write("b", "hello!"); }, 5, "is larger than 5 bytes", ""},
        {"missing", [](Files& t) { return (t.dir / "none").string(); }, 5, "does not exist", ""},
        {"a folder", [](Files& t) { return t.dir.string(); }, 5, "is not a regular file", ""},
        {"linked to the zero device",
         [](Files& t) {
             // Reading this device never ends, and its reported size does not tell that, so the
             // reader has to judge the kind of file the link leads to.
             fs::create_symlink("/dev/zero", t.dir / "z");
             return (t.dir / "z").string();
         },
         1 << 20, "is not a regular file", ""},
        {"a FIFO with no writer",  // would block for good if opened for a blocking read
         [](Files& t) {
             const auto p = (t.dir / "f").string();
             EXPECT_EQ(mkfifo(p.c_str(), 0600), 0);
             return p;
         },
         5, "is not a regular file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.make(*this);
        // Starts with other bytes in it, so that a read which appended instead of replacing would
        // show, in the empty case too.
        std::vector<std::uint8_t> out{1, 2, 3};
        auto why = common::ReadRegularFile(path, c.cap, out);
        if (!c.error) {
            EXPECT_EQ(why, std::nullopt);
            EXPECT_EQ(std::string(out.begin(), out.end()), c.content);
        } else {
            // Must stop the test on failure, because the next lines dereference why.
            ASSERT_TRUE(why);
            // Searching backwards from 0 can match only at the start, so the message has to begin
            // with the path.
            EXPECT_EQ(why->rfind(path, 0), 0u) << *why;
            EXPECT_NE(why->find(c.error), std::string::npos) << *why;
        }
    }
}

TEST_F(Files, ReadsInStepsAndNoticesAFileThatGrew) {
    const std::string path = Write("g", "0123456789");
    common::RegularFileReader reader;
    std::vector<std::uint8_t> out;
    // The cap of 100 leaves room for the four bytes added later, so the failure below comes from
    // the growth and not from the cap.
    ASSERT_EQ(reader.Open(path, 100, out), std::nullopt);
    ASSERT_EQ(reader.ReadSome(out, 4), std::nullopt);
    EXPECT_EQ(reader.bytesRead(), 4u);
    EXPECT_FALSE(reader.done());
    std::ofstream(path, std::ios::app) << "more";
    // Brings the total to 8, still within the 10 bytes present at opening, so the growth goes
    // unnoticed here. The third step goes past 10 and reports it.
    ASSERT_EQ(reader.ReadSome(out, 4), std::nullopt);
    auto why = reader.ReadSome(out, 4);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("grew while it was read"), std::string::npos) << *why;
    // A failed read must not pass for a finished one.
    EXPECT_FALSE(reader.done());
}

}  // namespace

TEST(SafeRelativePath, OnlyPlainSegmentsInsideTheFolder) {
    using namespace std::string_literals;
    // Two dots inside a name, a "." segment and a trailing slash are all accepted.
    for (const std::string ok : {"a", "a/b.txt", "Scenes/Lua Game.scene.json", "a/./b", "a..b/c", "a/"})
        EXPECT_TRUE(common::IsSafeRelativePath(ok)) << ok;
    // "a/.." is refused although it leads back to the folder itself. The s suffix keeps the null
    // byte in "a\0b"; made from a plain literal, the string would end at "a", which is accepted.
    for (const std::string& bad :
         {""s, "/etc/passwd"s, ".."s, "../x"s, "a/../../x"s, "a/.."s, "a\\b"s, "C:x"s, "a\0b"s})
        EXPECT_FALSE(common::IsSafeRelativePath(bad)) << bad;
}
