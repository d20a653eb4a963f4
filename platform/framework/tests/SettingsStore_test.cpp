/*
 * Tests the settings store against real SQLite files in a fresh temporary folder per test. The
 * usual pattern is to write through one store, close it, disturb the file or its surroundings,
 * then open another store and check both the values read and the log lines captured. Child
 * processes stand in for a writer that is killed and for another program holding the lock. The
 * last test goes through GuardedPrefs, which finds the file and secret from the program's
 * settings.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "common/Errors.h"
#include "framework/AppFolders.h"
#include "framework/GuardedPrefs.h"
#include "framework/LogCapture.h"
#include "framework/ProgramSettings.h"
#include "framework/ResetForTests.h"
#include "framework/SettingsStore.h"

namespace fs = std::filesystem;
using framework::LogCapture;
using framework::LogLevel;
using framework::SettingsStore;

namespace {

constexpr const char* kSecret = "s3cr3t-from-settings";

class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        framework::ResetForTests();
        // mkdtemp replaces the X characters in place, so it needs a writable string, and dir_ can
        // be taken from it just afterwards.
        std::string pattern = (fs::temp_directory_path() / "prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The last test expects GuardedPrefs to choose this same file name.
        file_ = dir_ / "GuardedPrefs.db";
    }
    void TearDown() override {
        // The framework is reset before the folder is removed, so GuardedPrefs is done with the
        // file first.
        framework::ResetForTests();
        fs::remove_all(dir_);
    }

    // Runs SQL on the file behind the store's back, as someone editing it would.
    void Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        // The message is copied before SQLite's buffer is freed, and the connection is closed
        // before the assertion, which would return early on failure.
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    // Returns "ok" for an intact file. It opens read-only, so a missing file is reported as
    // "cannot open" instead of being created.
    std::string IntegrityCheck() {
        sqlite3* db = nullptr;
        std::string verdict = "cannot open";
        if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_exec(
                db, "PRAGMA integrity_check",
                [](void* out, int, char** values, char**) {
                    *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                    // Zero tells sqlite3_exec to go on; any other value would abort the query.
                    return 0;
                },
                &verdict, nullptr);
        }
        sqlite3_close(db);
        return verdict;
    }

    static void ExpectNoSecretLogged(const LogCapture& capture) {
        for (const auto& entry : capture.Entries()) EXPECT_EQ(entry.text.find(kSecret), std::string::npos);
    }

    fs::path dir_;
    fs::path file_;
};

}  // namespace

TEST_F(SettingsStoreTest, MissingKeyReadsAsDefault) {
    LogCapture capture;
    SettingsStore store(file_, kSecret);
    EXPECT_EQ(store.GetFloat("AudioManager.BgMusic", 1.0f), 1.0f);
    EXPECT_EQ(store.GetFloat("AudioManager.Effect", 0.25f), 0.25f);
    // A missing key is normal and must not be logged.
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(SettingsStoreTest, ValuesRoundTripExactlyAcrossReopen) {
    // Values sit at the edges of float, and keys include an empty one, one with SQL in it and one
    // outside ASCII. The keys work because they are bound as parameters and never pasted into the
    // statement.
    const std::vector<std::pair<std::string, float>> cases{
        {"AudioManager.BgMusic", 0.5f},
        {"AudioManager.Effect", 0.1f},
        {"zero", 0.0f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"max", std::numeric_limits<float>::max()},
        {"minus infinity", -std::numeric_limits<float>::infinity()},
        {"", 3.0f},
        {"it's'; DROP TABLE prefs; --", 7.0f},
        {"音量", -2.5f},
    };
    {
        SettingsStore store(file_, kSecret);
        // A first round with other values makes the second round take the update branch of the
        // upsert. For max and minus infinity, adding 1 changes nothing, so those rows are
        // rewritten with the same value.
        for (const auto& [key, value] : cases) store.SetFloat(key, value + 1.0f);
        for (const auto& [key, value] : cases) store.SetFloat(key, value);  // overwrite in place
    }
    LogCapture capture;
    SettingsStore store(file_, kSecret);
    for (const auto& [key, value] : cases) {
        // Comparing bit patterns demands the exact float back, where == would also accept a zero
        // of the other sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat(key, 99.0f)),
                  std::bit_cast<std::uint32_t>(value))
            << key;
    }
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(SettingsStoreTest, NegativeZeroReadsBackAsZeroWithoutAlarm) {
    LogCapture capture;
    SettingsStore store(file_, kSecret);
    store.SetFloat("k", -0.0f);
    EXPECT_EQ(store.GetFloat("k", 1.0f), 0.0f);
    // This is the telling check. The seal covers the value's bits, and SQLite returns -0 as 0, so
    // sealing -0 itself would make the read fail its integrity check and log an error.
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(SettingsStoreTest, RejectsNanAndEmptySecret) {
    SettingsStore store(file_, kSecret);
    store.SetFloat("k", 0.5f);
    // The NaN is refused before the kept values are touched, so the earlier 0.5 survives.
    EXPECT_THROW(store.SetFloat("k", std::nanf("")), common::ArgumentException);
    EXPECT_EQ(store.GetFloat("k", 1.0f), 0.5f);
    EXPECT_THROW(SettingsStore(dir_ / "other.db", ""), common::ArgumentException);
}

// The child commits a rising counter and reports each number through a pipe once SetFloat has
// returned. The parent kills it at some point in that loop and then checks that no reported write
// was lost. Rounds reuse the file, so later ones start from what a killed writer left.
TEST_F(SettingsStoreTest, KilledWriterLeavesLastCommittedValueAndIntactFile) {
    for (int round = 0; round < 3; ++round) {
        int acks[2];
        ASSERT_EQ(pipe(acks), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(acks[0]);
            try {
                SettingsStore store(file_, kSecret);
                for (std::uint32_t i = 1;; ++i) {
                    store.SetFloat("counter", static_cast<float>(i));
                    // _exit ends the child at once, without running the test program's exit
                    // handlers. The codes 2 and 3 tell the parent why it stopped.
                    if (write(acks[1], &i, sizeof i) != sizeof i) _exit(3);
                }
            } catch (...) {
                _exit(2);
            }
        }
        // The parent must close its copy of the write end, or the draining loop after the kill
        // would never see end of file and would hang.
        close(acks[1]);
        std::uint32_t last = 0;
        std::uint32_t ack = 0;
        // Rounds read up to 20, 35 and 50 reports, so the kill falls at different points.
        for (int seen = 0; seen < 20 + 15 * round && read(acks[0], &ack, sizeof ack) == sizeof ack; ++seen)
            last = ack;
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Death by signal proves that the writer was still running when it was killed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended early with " << WEXITSTATUS(status);
        while (read(acks[0], &ack, sizeof ack) == sizeof ack) last = ack;
        close(acks[0]);
        ASSERT_GT(last, 0u);

        // Checked before a store opens the file, because opening would replace a damaged file and
        // hide the damage.
        EXPECT_EQ(IntegrityCheck(), "ok");
        LogCapture capture;
        SettingsStore store(file_, kSecret);
        const float value = store.GetFloat("counter", -1.0f);
        // The write after the last acknowledged one may have committed before the kill.
        EXPECT_TRUE(value == static_cast<float>(last) || value == static_cast<float>(last + 1))
            << "read " << value << ", last acknowledged " << last;
        EXPECT_TRUE(capture.Entries().empty());
    }
}

namespace {

// A second process holding the settings file's write lock until told to let go.
class LockHolder {
  public:
    // Forks a child that opens the file and begins an immediate transaction, which takes the write
    // lock. One pipe tells the parent to go on, the other tells the child to finish. Each side
    // closes the ends it does not use.
    explicit LockHolder(const fs::path& file) {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            close(toParent[0]);
            sqlite3* db = nullptr;
            char byte = 0;
            const bool locked = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            if (write(toParent[1], &byte, 1) != 1 || !locked) _exit(2);
            // Blocks here, with the transaction open, until Release sends its byte.
            if (read(toChild[0], &byte, 1) != 1) _exit(3);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        close(toChild[0]);
        close(toParent[1]);
        release_ = toChild[1];
        char byte = 0;
        // Waits for the child's byte, so the constructor does not return before the child has
        // tried to take the lock.
        ready_ = read(toParent[0], &byte, 1) == 1;
        close(toParent[0]);
    }
    ~LockHolder() { Release(); }

    bool ready() const { return ready_; }
    // Lets go of the lock and waits until the holder has ended.
    void Release() {
        // Makes a second call harmless: the test releases explicitly and the destructor calls this
        // again.
        if (release_ < 0) return;
        const char byte = 0;
        EXPECT_EQ(write(release_, &byte, 1), 1);
        close(release_);
        release_ = -1;
        int status = 0;
        EXPECT_EQ(waitpid(pid_, &status, 0), pid_);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool ready_ = false;
};

}  // namespace

// Each case gives the kept writes a different chance to reach the file: the flush at the start of
// a read, the flush after a write, or the one at close.
TEST_F(SettingsStoreTest, WritesThatFindTheFileLockedAreKeptAndWrittenLater) {
    struct Case {
        const char* name;
        void (*afterRelease)(SettingsStore& store);  // what gives the kept write its next chance
    };
    const Case cases[] = {
        {"a later write", [](SettingsStore& store) { store.SetFloat("other", 2.0f); }},
        {"a later read", [](SettingsStore& store) { store.GetFloat("other", 2.0f); }},
        {"closing the store", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        LogCapture capture;
        {
            SettingsStore store(file_, kSecret);
            store.SetFloat("AudioManager.BgMusic", 0.5f);
            // Declared after the store and so destroyed before it. Even if the test returns early,
            // the lock is gone when the store makes its last attempt to write.
            LockHolder holder(file_);
            ASSERT_TRUE(holder.ready());
            store.SetFloat("AudioManager.BgMusic", 0.25f);  // kept, not thrown
            store.SetFloat("AudioManager.Effect", 0.75f);
            // The read first tries to flush, finds the file still locked, and then answers from
            // the kept values instead of the older 0.5 on disk.
            EXPECT_EQ(store.GetFloat("AudioManager.BgMusic", 1.0f), 0.25f);  // reads see it
            EXPECT_EQ(store.GetFloat("AudioManager.Effect", 1.0f), 0.75f);
            holder.Release();
            if (c.afterRelease) c.afterRelease(store);
        }
        SettingsStore reopened(file_, kSecret);
        EXPECT_EQ(reopened.GetFloat("AudioManager.BgMusic", 1.0f), 0.25f);
        EXPECT_EQ(reopened.GetFloat("AudioManager.Effect", 1.0f), 0.75f);
        // A busy file is expected and retried, so it leaves no log line.
        EXPECT_TRUE(capture.Entries().empty());
    }
}

TEST_F(SettingsStoreTest, AFileThatCannotBeOpenedReadsDefaultsAndKeepsWritesForTheSession) {
    struct Case {
        const char* name;
        fs::path file;
    };
    // A plain file where the parent folder should be makes creating the folder fail; the store
    // ignores that error and reports the failed open that follows.
    std::ofstream(dir_ / "plain") << "not a folder";
    fs::create_directories(dir_ / "folder.db");
    const Case cases[] = {
        {"its folder is a file", dir_ / "plain" / "GuardedPrefs.db"},
        {"it is a folder", dir_ / "folder.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        {
            SettingsStore store(c.file, kSecret);
            EXPECT_EQ(store.GetFloat("AudioManager.BgMusic", 1.0f), 1.0f);
            store.SetFloat("AudioManager.BgMusic", 0.3f);
            EXPECT_EQ(store.GetFloat("AudioManager.BgMusic", 1.0f), 0.3f);
            EXPECT_EQ(store.GetFloat("AudioManager.Effect", 0.5f), 0.5f);
            // One report for the whole session: the store does not try to open the file again on
            // later calls.
            EXPECT_EQ(capture.Count(LogLevel::Error, "cannot open the settings file"), 1u);
        }
        // Checked after the store is closed, so the line its destructor logs about lost values is
        // covered too.
        ExpectNoSecretLogged(capture);
        SettingsStore next(c.file, kSecret);  // the next session starts from the defaults again
        EXPECT_EQ(next.GetFloat("AudioManager.BgMusic", 1.0f), 1.0f);
    }
}

TEST_F(SettingsStoreTest, TamperedRowsReadAsDefaultAndAreReportedOnce) {
    // The edits change the value alone, take another row's seal, take another row's value and seal
    // together, store text, and shorten the seal. The third fails because the key is part of what
    // is sealed; the last two are refused by type and length before any seal is compared.
    const std::vector<std::string> edits{
        "UPDATE prefs SET value = 0.9 WHERE key = 'a'",
        "UPDATE prefs SET mac = (SELECT mac FROM prefs WHERE key = 'b') WHERE key = 'a'",
        "UPDATE prefs SET value = (SELECT value FROM prefs WHERE key = 'b'), "
        "mac = (SELECT mac FROM prefs WHERE key = 'b') WHERE key = 'a'",
        "UPDATE prefs SET value = 'loud' WHERE key = 'a'",
        "UPDATE prefs SET mac = x'00' WHERE key = 'a'",
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit);
        fs::remove(file_);
        {
            SettingsStore store(file_, kSecret);
            store.SetFloat("a", 0.25f);
            store.SetFloat("b", 0.75f);
        }
        Sql(edit);
        LogCapture capture;
        SettingsStore store(file_, kSecret);
        EXPECT_EQ(store.GetFloat("a", 1.0f), 1.0f);
        // The second read is refused as well, but the key is already marked as reported, so the
        // count below stays at 1.
        EXPECT_EQ(store.GetFloat("a", 1.0f), 1.0f);
        // The neighbouring row still verifies, since each row carries its own seal.
        EXPECT_EQ(store.GetFloat("b", 1.0f), 0.75f);
        EXPECT_EQ(capture.Count(LogLevel::Error, "\"a\""), 1u);
        EXPECT_EQ(capture.Entries().size(), 1u);
        ExpectNoSecretLogged(capture);

        store.SetFloat("a", 0.5f);  // a fresh write is trusted again
        EXPECT_EQ(store.GetFloat("a", 1.0f), 0.5f);
    }
}

// The row itself is unaltered; only the secret differs, so the recomputed seal does not match and
// the default is returned.
TEST_F(SettingsStoreTest, ValuesSealedUnderAnotherSecretAreRejected) {
    {
        SettingsStore store(file_, "another-secret");
        store.SetFloat("AudioManager.BgMusic", 0.2f);
    }
    LogCapture capture;
    SettingsStore store(file_, kSecret);
    EXPECT_EQ(store.GetFloat("AudioManager.BgMusic", 1.0f), 1.0f);
    EXPECT_EQ(capture.Count(LogLevel::Error, "AudioManager.BgMusic"), 1u);
}

// A damaged file must be renamed, not deleted, and replaced by an empty one that works straight
// away in the same session.
TEST_F(SettingsStoreTest, DamagedFileIsMovedAsideAndTheStoreKeepsWorking) {
    struct Damage {
        const char* name;
        void (*apply)(const fs::path& file);
    };
    const std::vector<Damage> damages{
        {"not a database",
         [](const fs::path& file) { std::ofstream(file, std::ios::binary) << std::string(3000, 'x'); }},
        {"overwritten pages",
         [](const fs::path& file) {
             {
                 // The inner scope closes the store before the bytes are overwritten, so no open
                 // connection can write over the damage.
                 SettingsStore store(file, kSecret);
                 for (int i = 0; i < 400; ++i) store.SetFloat("key number " + std::to_string(i), float(i));
             }
             std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
             // Leaves the first 4096 bytes alone, so the file still begins with a database header,
             // and fills bytes 4096 to 12287. The 400 rows make the file large enough to have
             // content there.
             out.seekp(4096);
             out << std::string(8192, '\xFF');
         }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        damage.apply(file_);
        // Taken before the store opens the file, to show later that the file set aside kept its
        // full size.
        const auto damagedSize = fs::file_size(file_);

        LogCapture capture;
        SettingsStore store(file_, kSecret);
        // The old rows went aside with the damaged file, so the new one knows no such key.
        EXPECT_EQ(store.GetFloat("key number 1", -1.0f), -1.0f);
        store.SetFloat("AudioManager.Effect", 0.4f);
        EXPECT_EQ(store.GetFloat("AudioManager.Effect", 1.0f), 0.4f);
        EXPECT_EQ(capture.Count(LogLevel::Error, "damaged"), 1u);
        ExpectNoSecretLogged(capture);

        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const auto name = entry.path().filename().string();
            // The journal files are moved under the same prefix, so they are skipped to count
            // database files alone.
            if (name.find(".corrupt-") != std::string::npos && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos) {
                aside.push_back(entry.path());
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::file_size(aside[0]), damagedSize);
    }
}

TEST_F(SettingsStoreTest, GuardedPrefsOpensInThePersistentFolderWithTheConfiguredSecret) {
    // Both the secret and the folder are required: this call lacks both, and the one after the
    // secret is set still lacks the folder.
    EXPECT_THROW(framework::GuardedPrefs::GetFloat("k", 1.0f), common::InvalidOperationException);
    framework::ProgramSettings::Set(framework::kSettingsStoreSecretSetting, kSecret);
    EXPECT_THROW(framework::GuardedPrefs::GetFloat("k", 1.0f), common::InvalidOperationException);
    framework::AppFolders::SetPersistentResourceFolder(dir_.string() + "/");

    framework::GuardedPrefs::SetFloat("AudioManager.BgMusic", 0.6f);
    EXPECT_EQ(framework::GuardedPrefs::Store().File(), file_);
    // Reset leaves the secret and folder settings in place, so the next read can open the store
    // anew and must find 0.6 in the file.
    framework::GuardedPrefs::Reset();
    EXPECT_EQ(framework::GuardedPrefs::GetFloat("AudioManager.BgMusic", 1.0f), 0.6f);
    EXPECT_EQ(framework::GuardedPrefs::GetFloat("AudioManager.Effect", 1.0f), 1.0f);
}
