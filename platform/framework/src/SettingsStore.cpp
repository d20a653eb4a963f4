#include "framework/SettingsStore.h"

#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <sqlite3.h>
#include <string.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "common/Errors.h"
#include "framework/HostLog.h"

namespace framework {

namespace {

using Mac = std::array<unsigned char, 32>;

// Bumped if the sealed form ever changes, so old seals cannot pass for new ones.
constexpr std::string_view kMacDomain = "GuardedPrefs/1";

// The frame loop waits at most this long for another process holding the file; a write that
// finds it busy is kept and retried on later calls.
constexpr int kBusyTimeoutMs = 5;
// At close the program is ending: writes still kept wait this long for the file.
constexpr int kCloseBusyTimeoutMs = 2000;

bool IsBusy(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void AppendU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool IsDamage(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string Quoted(std::string_view key) {
    std::string text("\"");
    text += key;
    text += '"';
    return text;
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// Owns one prepared statement.
class Statement {
  public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { Finalize(); }

    int Prepare(sqlite3* db, std::string_view sql) {
        Finalize();
        return sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    }
    void Finalize() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets the statement on every path out, so no read transaction stays open.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

}  // namespace

struct SettingsStore::Impl {
    std::filesystem::path file;
    std::string secret;
    sqlite3* db = nullptr;
    Statement select;
    Statement upsert;
    std::set<std::string, std::less<>> reportedKeys;
    // Written values not on disk yet (the file was busy or would not take them), or, when the
    // file cannot be opened, every value written this session. Reads see them first.
    std::map<std::string, float, std::less<>> pending;
    bool reportedUnavailable = false;
    bool reportedWriteFailure = false;

    enum class Outcome { Ok, Damaged, Failed };

    ~Impl() {
        if (db && !pending.empty()) {
            sqlite3_busy_timeout(db, kCloseBusyTimeoutMs);
            Flush();
        }
        if (!pending.empty()) {
            std::string keys;
            for (const auto& [key, value] : pending) keys += (keys.empty() ? "" : ", ") + Quoted(key);
            HostLog::Error("GuardedPrefs: values that could not be written to " + file.string() +
                           " are lost: " + keys);
        }
        Close();
        explicit_bzero(secret.data(), secret.size());
    }

    void Close() {
        select.Finalize();
        upsert.Finalize();
        sqlite3_close(db);
        db = nullptr;
    }

    std::string LastError() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    Outcome Fail(int rc, std::string& why) {
        why = db ? LastError() : sqlite3_errstr(rc);
        Close();
        return IsDamage(rc) ? Outcome::Damaged : Outcome::Failed;
    }

    Outcome TryOpen(std::string& why) {
        std::error_code ignored;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return Fail(rc, why);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // WAL with full syncs: a commit is on disk before the write returns, and a process
        // killed mid-write leaves the last committed value. Where WAL is unavailable the
        // rollback journal with full syncs gives the same guarantee.
        for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                                "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value REAL "
                                "NOT NULL, mac BLOB NOT NULL) WITHOUT ROWID"}) {
            rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return Fail(rc, why);
        }
        Statement check;
        rc = check.Prepare(db, "PRAGMA quick_check");
        if (rc != SQLITE_OK) return Fail(rc, why);
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return Fail(rc, why);
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (!verdict || std::string_view(verdict) != "ok") {
            why = verdict ? verdict : "integrity check failed";
            check.Finalize();
            Close();
            return Outcome::Damaged;
        }
        check.Finalize();
        rc = select.Prepare(db, "SELECT value, mac FROM prefs WHERE key = ?1");
        if (rc == SQLITE_OK) {
            rc = upsert.Prepare(db,
                                "INSERT INTO prefs (key, value, mac) VALUES (?1, ?2, ?3) "
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value, mac = excluded.mac");
        }
        if (rc != SQLITE_OK) {
            // A database whose table is not ours: treat it like a damaged file and start anew.
            why = LastError();
            Close();
            return Outcome::Damaged;
        }
        return Outcome::Ok;
    }

    void Open() {
        std::string why;
        const Outcome outcome = TryOpen(why);
        if (outcome == Outcome::Damaged) return Recover(why);
        if (outcome == Outcome::Failed) Unavailable(why);
    }

    // The session goes on without the file: defaults are read and written values kept in memory.
    void Unavailable(const std::string& why) {
        Close();
        if (reportedUnavailable) return;
        reportedUnavailable = true;
        HostLog::Error("GuardedPrefs: cannot open the settings file " + file.string() + " (" + why +
                       "); defaults are read and written values are kept for this session only");
    }

    // Writes the kept values; stops at the first that the file does not take.
    void Flush() {
        while (db && !pending.empty()) {
            const auto it = pending.begin();
            int rc = Write(it->first, it->second);
            if (IsDamage(rc)) {
                Recover(LastError());
                if (!db) return;
                rc = Write(it->first, it->second);
            }
            if (rc == SQLITE_DONE) {
                pending.erase(it);
                continue;
            }
            if (!IsBusy(rc) && !reportedWriteFailure) {
                reportedWriteFailure = true;
                HostLog::Error("GuardedPrefs: cannot store " + Quoted(it->first) + ": " + LastError() +
                               "; written values are kept and written again later");
            }
            return;
        }
    }

    // Keeps the damaged file (and its journal) aside for inspection and starts a new one.
    void Recover(const std::string& why) {
        Close();
        std::string aside = file.string() + ".corrupt-" + Timestamp();
        std::error_code ec;
        for (int n = 1; std::filesystem::exists(aside, ec); ++n) {
            aside = file.string() + ".corrupt-" + Timestamp() + "-" + std::to_string(n);
        }
        std::filesystem::rename(file, aside, ec);
        if (ec && std::filesystem::exists(file)) {
            return Unavailable("it is damaged (" + why + ") and cannot be moved aside: " + ec.message());
        }
        for (const char* sidecar : {"-wal", "-shm"}) {
            const std::filesystem::path side = file.string() + sidecar;
            if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, aside + sidecar, ec);
        }
        HostLog::Error("GuardedPrefs: the settings file " + file.string() + " is damaged (" + why +
                       "); it was moved to " + aside + " and a new one was started");
        reportedKeys.clear();
        std::string again;
        if (TryOpen(again) != Outcome::Ok) Unavailable("a new one cannot be started: " + again);
    }

    Mac Seal(std::string_view key, float value) const {
        std::string message(kMacDomain);
        AppendU32(message, static_cast<std::uint32_t>(key.size()));
        message += key;
        AppendU32(message, std::bit_cast<std::uint32_t>(value));
        // HMAC-SHA256, through nettle: it needs no set-up on first use, where OpenSSL 3 loads its
        // providers (a millisecond and more of the client's start).
        hmac_sha256_ctx ctx;
        hmac_sha256_set_key(&ctx, secret.size(), reinterpret_cast<const std::uint8_t*>(secret.data()));
        hmac_sha256_update(&ctx, message.size(), reinterpret_cast<const std::uint8_t*>(message.data()));
        Mac mac{};
        hmac_sha256_digest(&ctx, mac.size(), mac.data());
        explicit_bzero(&ctx, sizeof ctx);
        return mac;
    }

    void ReportTampered(std::string_view key) {
        if (reportedKeys.contains(key)) return;
        reportedKeys.emplace(key);
        HostLog::Error("GuardedPrefs: the stored value of " + Quoted(key) +
                       " failed its integrity check; the default is used");
    }

    // Reads the row; nullopt for a missing or rejected value.
    std::optional<float> Read(std::string_view key, bool& damaged, std::string& why) {
        sqlite3_stmt* stmt = select.get();
        ResetOnExit reset{stmt};
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) return std::nullopt;
        if (rc != SQLITE_ROW) {
            damaged = IsDamage(rc);
            why = LastError();
            if (!damaged) HostLog::Error("GuardedPrefs: cannot read " + Quoted(key) + ": " + why);
            return std::nullopt;
        }
        const bool typed = sqlite3_column_type(stmt, 0) == SQLITE_FLOAT &&
                           sqlite3_column_type(stmt, 1) == SQLITE_BLOB &&
                           sqlite3_column_bytes(stmt, 1) == static_cast<int>(sizeof(Mac));
        if (typed) {
            const auto value = static_cast<float>(sqlite3_column_double(stmt, 0));
            const Mac expected = Seal(key, value);
            if (memeql_sec(expected.data(), sqlite3_column_blob(stmt, 1), expected.size())) return value;
        }
        ReportTampered(key);
        return std::nullopt;
    }

    int Write(std::string_view key, float value) {
        sqlite3_stmt* stmt = upsert.get();
        ResetOnExit reset{stmt};
        const Mac mac = Seal(key, value);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_double(stmt, 2, value);
        sqlite3_bind_blob(stmt, 3, mac.data(), static_cast<int>(mac.size()), SQLITE_TRANSIENT);
        return sqlite3_step(stmt);
    }
};

SettingsStore::SettingsStore(std::filesystem::path file, std::string_view secret)
    : impl_(std::make_unique<Impl>()) {
    if (secret.empty()) throw common::ArgumentException("GuardedPrefs: the settings store needs a secret");
    impl_->file = std::move(file);
    impl_->secret.assign(secret);
    impl_->Open();
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::SetFloat(std::string_view key, float value) {
    if (std::isnan(value))
        throw common::ArgumentException("GuardedPrefs: NaN cannot be stored under " + Quoted(key));
    // The file keeps integral reals as integers, which drops the sign of -0; seal what comes back.
    if (value == 0.0f) value = 0.0f;
    impl_->pending.insert_or_assign(std::string(key), value);
    impl_->Flush();
    impl_->reportedKeys.erase(std::string(key));
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) {
    impl_->Flush();
    if (const auto kept = impl_->pending.find(key); kept != impl_->pending.end()) return kept->second;
    if (!impl_->db) return defaultValue;
    bool damaged = false;
    std::string why;
    const auto value = impl_->Read(key, damaged, why);
    if (damaged) impl_->Recover(why);
    return value.value_or(defaultValue);
}

const std::filesystem::path& SettingsStore::File() const {
    return impl_->file;
}

}  // namespace framework
