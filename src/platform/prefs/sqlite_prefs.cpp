// The SQLite preference store.
//
// Sections: path resolution · opening (checks, moving a damaged file aside) · statements · the Prefs
// operations.
//
// Schema: one table prefs(key TEXT PRIMARY KEY, kind INTEGER, value) WITHOUT ROWID; kind 0 int
// (INTEGER value), 1 float (REAL value; NULL stands for NaN, which SQLite cannot hold as REAL),
// 2 string (TEXT value). The file carries our application_id so that another program's database is
// never taken for ours.

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/store_location.h"

namespace fs = std::filesystem;

namespace pr {
namespace {

constexpr int32_t kApplicationId = 0x50524546;  // "PREF"
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 10000;
constexpr int kOpenRetries = 200, kOpenRetryMs = 25;
constexpr int kKindInt = 0, kKindFloat = 1, kKindString = 2;

std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}


/// A dated name beside `path` that no file has yet: "<path>.damaged-YYYYMMDD-HHMMSS[-N]".
std::string asideName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path + ".damaged-" + stamp;
    std::string name = base;
    std::error_code ec;
    for (int n = 1; fs::exists(name, ec) || fs::exists(name + "-wal", ec); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

/// How an attempt to open the file ended.
enum class OpenOutcome { Ok, Damaged, Refused };

struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

/// Resets a statement and its bindings when a call ends, however it ends.
struct ResetOnExit {
    sqlite3_stmt* s;
    ~ResetOnExit() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

/// Only what SQLite itself calls "not a database" or "corrupt" is damage: a file that cannot be opened,
/// read or written for its permissions, or a path that is a folder, is left where it is.
bool isDamageCode(int rc) {
    return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
}

/// What SQLite reports when the disk (or the process's file-size limit) has no room for a write.
bool isFullCode(int rc, int sysErrno) {
    if ((rc & 0xff) == SQLITE_FULL) return true;
    return (rc & 0xff) == SQLITE_IOERR && (sysErrno == ENOSPC || sysErrno == EFBIG || sysErrno == EDQUOT);
}

/// Write steps of the set-up that fail this way on a file we may read but not change.
bool isNoWriteCode(int rc) {
    return (rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_PERM;
}

}  // namespace

std::string resolvePrefsPath(std::string_view cliPath) {
    if (!cliPath.empty()) return std::string(cliPath);
    if (std::string env = envOr("POCKETRACE_PREFS"); !env.empty()) return env;
    return platformPrefsPath();
}

struct SqlitePrefs::Impl {
    std::string path;
    Log* log = nullptr;
    sqlite3* db = nullptr;
    Statement has, get, set, del, delAll, list;
    int lastCode = SQLITE_OK;  // the SQLite result that ended the last failed attempt to open
    bool readOnly = false;     // opened for reading only: every change is refused
    bool immutable = false;    // read as the main file stands (a disk too full for even a reader)
    std::string readOnlyWhy;   // why the file cannot be written
    std::string movedAside;    // where a damaged file was moved when the store was opened
    std::string lastWriteError;  // what SQLite said when the last change failed
    // A read-only store plays from a copy of its values in memory: this run's changes apply there (and
    // are lost at exit), the file is never written.
    std::unique_ptr<MemoryPrefs> session;
    // Changes a writable store refused (a full disk): the run plays on with them, reads see them, and the
    // next change of the key that is kept takes it out again.
    MemoryPrefs refused;

    /// True when the last attempt failed only because another game held a lock.
    bool lastWasBusy() const {
        return (lastCode & 0xff) == SQLITE_BUSY || (lastCode & 0xff) == SQLITE_LOCKED;
    }

    ~Impl() { closeAll(); }

    void report(std::string_view what) const {
        if (log) log->error("preference store " + path + ": " + std::string(what));
    }
    std::string lastError() const {
        if (!db) return "out of memory";
        std::string e = sqlite3_errmsg(db);
        if (const int sys = sqlite3_system_errno(db); sys != 0) e += " (" + std::string(std::strerror(sys)) + ")";
        return e;
    }
    /// No write-ahead log beside the file, or an empty one: the main file holds every value.
    bool walIsEmpty() const {
        std::error_code ec;
        const auto size = fs::file_size(path + "-wal", ec);
        return ec || size == 0;
    }
    /// The path as a file: URI's path (the characters a URI gives a meaning to, escaped).
    static std::string uriPath(const std::string& p) {
        std::string out;
        for (const char c : p) {
            if (c == '%' || c == '?' || c == '#') {
                char buf[4];
                std::snprintf(buf, sizeof buf, "%%%02X", unsigned(static_cast<unsigned char>(c)));
                out += buf;
            } else {
                out += c;
            }
        }
        return out;
    }
    /// Why the file (or its folder, where the write-ahead log goes) cannot be written.
    std::string whyNotWritable() const {
        if (::access(path.c_str(), W_OK) != 0) return std::string("the file cannot be written: ") + std::strerror(errno);
        const std::string folder = fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path().string();
        if (::access(folder.c_str(), W_OK) != 0)
            return "its folder " + folder + " cannot be written: " + std::strerror(errno);
        return "the file cannot be written";
    }

    /// Runs SQL that returns at most one row; `first` and `second` receive its first two columns as text.
    int exec(const char* sql, std::string* first = nullptr, std::string* second = nullptr) {
        Statement st;
        int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
        if (rc != SQLITE_OK) return rc;
        auto column = [&](int i, std::string* out) {
            if (!out) return;
            const unsigned char* t = sqlite3_column_text(st.s, i);
            *out = t ? reinterpret_cast<const char*>(t) : "";
        };
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            column(0, first);
            column(1, second);
        }
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    /// One attempt at opening the file as a store. `why` says what went wrong.
    OpenOutcome tryOpen(std::string& why) {
        lastCode = SQLITE_OK;
        auto fail = [&](int rc, std::string what) {
            lastCode = rc;
            why = what + ": " + lastError();
            return isDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Refused;
        };
        const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        // On a full disk not even a reader's shared-memory file can be made: the main file, which then
        // holds every stored value (its write-ahead log is empty), is read as it stands.
        const std::string name = immutable ? "file:" + uriPath(path) + "?mode=ro&immutable=1" : path;
        int rc = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0),
                                 nullptr);
        if (rc != SQLITE_OK) return fail(rc, "cannot open the file");
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // An intact store we may only read is played read-only, never replaced.
        int lastRc = SQLITE_OK;
        auto readOnlyFromNowOn = [&](std::string reason = {}) {
            // A full disk is not the file's permissions: say which it is.
            if (reason.empty() && isFullCode(lastRc, sqlite3_system_errno(db))) reason = "the disk is full";
            closeAll();
            readOnly = true;
            readOnlyWhy = reason.empty() ? whyNotWritable() : reason;
            return tryOpen(why);
        };
        if (!readOnly && sqlite3_db_readonly(db, "main") == 1) return readOnlyFromNowOn();
        // One statement, so both come from the same snapshot even while another game creates the store.
        std::string ours, tables, check;
        const std::string probe = "SELECT count(*), (SELECT application_id FROM pragma_application_id) = " +
                                  std::to_string(kApplicationId) + " FROM sqlite_schema";
        if ((rc = exec(probe.c_str(), &tables, &ours)) != SQLITE_OK) {
            lastRc = rc;
            // A store in write-ahead mode whose folder cannot be written cannot even be read by a writer
            // (nor on a full disk, where its shared-memory file cannot be made).
            if (!readOnly && (isNoWriteCode(rc) || isFullCode(rc, sqlite3_system_errno(db)))) return readOnlyFromNowOn();
            if (readOnly && !immutable && isFullCode(rc, sqlite3_system_errno(db)) && walIsEmpty()) {
                closeAll();
                immutable = true;
                return tryOpen(why);
            }
            return fail(rc, readOnly ? "cannot read the file, and " + readOnlyWhy : std::string("cannot read the file"));
        }
        if (tables != "0" && ours != "1") {
            why = "it holds another program's database, not preferences; leaving it untouched";
            return OpenOutcome::Refused;
        }
        if ((rc = exec("PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc, "cannot check the file");
        if (check != "ok") {
            why = "the file is damaged (" + check + ")";
            return OpenOutcome::Damaged;
        }
        if (readOnly && tables == "0") {
            why = "it holds no preferences yet and " + readOnlyWhy;
            return OpenOutcome::Refused;
        }
        // A store a newer game has written may hold what this one does not understand: read, never write.
        std::string version;
        if (!readOnly && tables != "0" && exec("PRAGMA user_version", &version) == SQLITE_OK &&
            std::atoi(version.c_str()) > kSchemaVersion)
            return readOnlyFromNowOn("it was written by a newer version of the game (store version " + version +
                                     ", this game knows " + std::to_string(kSchemaVersion) + ")");
        // Only now that the file is known to be ours may anything be written to it.
        std::string mode;
        if (!readOnly && (rc = exec("PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) {
            lastRc = rc;
            if ((isNoWriteCode(rc) || isFullCode(rc, sqlite3_system_errno(db))) && tables != "0")
                return readOnlyFromNowOn();
            return fail(rc, "cannot read the file");
        }
        if (!readOnly && mode != "wal")
            report("write-ahead logging is not available here (journal mode " + mode + ")");
        if (!readOnly && (rc = exec("PRAGMA synchronous=FULL")) != SQLITE_OK)
            return fail(rc, "cannot set synchronous writes");
        if (!readOnly && tables == "0") {
            // A new file. IMMEDIATE takes the write lock first, so two games creating it at once agree.
            if ((rc = exec("BEGIN IMMEDIATE")) != SQLITE_OK) return fail(rc, "cannot create the store");
            rc = exec(
                "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                "value) "
                "WITHOUT ROWID");
            if (rc == SQLITE_OK)
                rc = exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
            if (rc == SQLITE_OK) rc = exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
            if (rc == SQLITE_OK) rc = exec("COMMIT");
            if (rc != SQLITE_OK) {
                exec("ROLLBACK");
                return fail(rc, "cannot create the store");
            }
        }
        struct {
            Statement* st;
            const char* sql;
        } statements[] = {
            {&has, "SELECT 1 FROM prefs WHERE key = ?1"},
            {&get, "SELECT kind, value FROM prefs WHERE key = ?1"},
            {&set,
             "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
            {&del, "DELETE FROM prefs WHERE key = ?1"},
            {&delAll, "DELETE FROM prefs"},
            {&list, "SELECT key, kind, value FROM prefs ORDER BY key"},
        };
        for (auto& [st, sql] : statements) {
            if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st->s, nullptr) != SQLITE_OK) {
                why = std::string("the store's table is not in the expected form: ") + lastError();
                return OpenOutcome::Damaged;
            }
        }
        return OpenOutcome::Ok;
    }

    void closeAll() {
        // Statements first: sqlite3_close refuses a connection with live statements.
        for (Statement* st : {&has, &get, &set, &del, &delAll, &list}) {
            sqlite3_finalize(st->s);
            st->s = nullptr;
        }
        if (db) sqlite3_close(db);
        db = nullptr;
    }

    /// Moves the file and its write-ahead log aside. Returns the new name, or empty on failure.
    std::string moveAside() {
        std::string aside = asideName(path);
        std::error_code ec;
        fs::rename(path, aside, ec);
        if (ec) {
            report("could not move the damaged file aside to " + aside + ": " + ec.message());
            return {};
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            std::error_code e2;
            if (fs::exists(path + suffix, e2)) fs::rename(path + suffix, aside + suffix, e2);
        }
        return aside;
    }

    void bindKey(sqlite3_stmt* s, std::string_view key) const {
        sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_STATIC);
    }

    /// Steps a lookup of `key`: true when it found a row; failures other than "no row" are reported.
    bool readRow(sqlite3_stmt* s, std::string_view key) const {
        bindKey(s, key);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) report("could not read '" + std::string(key) + "': " + lastError());
        return false;
    }

    /// Steps a statement that changes the store; reports and returns false on failure. A read-only store
    /// refuses every change without a word (it said so once when it was opened).
    /// Runs a write; `describe` names it for the report, and is called only when the write fails (a
    /// write in a race makes no text).
    template <class Describe>
    bool runWrite(sqlite3_stmt* s, const Describe& describe) {
        ResetOnExit r{s};
        if (readOnly) return false;
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) {
            storeFileWritten();
            return true;
        }
        lastWriteError = lastError();
        report("could not " + describe() + ": " + lastWriteError);
        return false;
    }
    /// Why the last change was not kept.
    std::string refusal() const { return readOnly ? "the store is read-only: " + readOnlyWhy : lastWriteError; }

    bool put(std::string_view key, int kind, const auto& bindValue) {
        sqlite3_stmt* s = set.s;
        bindKey(s, key);
        sqlite3_bind_int(s, 2, kind);
        bindValue(s);
        return runWrite(s, [&] { return "store '" + std::string(key) + "'"; });
    }
};

SqlitePrefs::SqlitePrefs(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqlitePrefs::~SqlitePrefs() = default;

std::unique_ptr<SqlitePrefs> SqlitePrefs::open(const std::string& path, Log& log) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->log = &log;
    if (path.empty()) {
        log.error("preference store: no location (no home folder); give one with --prefs PATH");
        return nullptr;
    }
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        impl->report("is a folder, not a preference store; leaving it untouched");
        return nullptr;
    }
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec) {
            impl->report("cannot create the folder " + parent.string() + ": " + ec.message());
            return nullptr;
        }
    }
    // A store that does not exist yet is made in its folder: when that cannot be written, say so (not
    // that the file cannot be opened).
    if (const std::string folder = parent.empty() ? "." : parent.string();
        !fs::exists(path, ec) && ::access(folder.c_str(), W_OK) != 0) {
        impl->report("cannot create the store: its folder " + folder + " cannot be written: " + std::strerror(errno));
        return nullptr;
    }
    std::string why;
    // SQLite gives up at once, without waiting, where two games setting up the same file would wait for
    // each other (switching it to WAL); the attempt is then simply made again.
    auto attempt = [&] {
        OpenOutcome o = impl->tryOpen(why);
        for (int tries = 0; o == OpenOutcome::Refused && impl->lastWasBusy() && tries < kOpenRetries;
             ++tries) {
            impl->closeAll();
            sqlite3_sleep(kOpenRetryMs);
            o = impl->tryOpen(why);
        }
        return o;
    };
    OpenOutcome outcome = attempt();
    if (outcome == OpenOutcome::Damaged) {
        impl->closeAll();
        std::string aside = impl->moveAside();
        if (aside.empty()) return nullptr;
        impl->report("could not be used (" + why + "); moved it to " + aside + " and started a fresh store");
        impl->movedAside = aside;
        impl->readOnly = false;
        impl->readOnlyWhy.clear();
        outcome = attempt();
    }
    if (outcome != OpenOutcome::Ok) {
        impl->report(why);
        return nullptr;
    }
    std::unique_ptr<SqlitePrefs> store(new SqlitePrefs(std::move(impl)));
    if (store->impl_->readOnly) {
        auto session = std::make_unique<MemoryPrefs>();
        for (const Entry& e : store->entries()) {
            if (e.kind == Kind::Int) session->setInt(e.key, e.intValue);
            else if (e.kind == Kind::Float) session->setFloat(e.key, e.floatValue);
            else session->setString(e.key, e.stringValue);
        }
        store->impl_->session = std::move(session);
        store->impl_->report("opened read-only (" + store->impl_->readOnlyWhy + "); changes will not be saved");
    }
    return store;
}

const std::string& SqlitePrefs::path() const {
    return impl_->path;
}

const std::string& SqlitePrefs::readOnlyReason() const {
    return impl_->readOnlyWhy;
}

const std::string& SqlitePrefs::movedAsideTo() const {
    return impl_->movedAside;
}

bool SqlitePrefs::hasKey(std::string_view key) const {
    if (impl_->session) return impl_->session->hasKey(key);
    if (impl_->refused.hasKey(key)) return true;
    sqlite3_stmt* s = impl_->has.s;
    ResetOnExit r{s};
    return impl_->readRow(s, key);
}

int32_t SqlitePrefs::getInt(std::string_view key) const {
    if (impl_->session) return impl_->session->getInt(key);
    if (impl_->refused.hasKey(key)) return impl_->refused.getInt(key);
    sqlite3_stmt* s = impl_->get.s;
    ResetOnExit r{s};
    if (!impl_->readRow(s, key) || sqlite3_column_int(s, 0) != kKindInt) return 0;
    int64_t v = sqlite3_column_int64(s, 1);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return 0;
    return int32_t(v);
}

float SqlitePrefs::getFloat(std::string_view key) const {
    if (impl_->session) return impl_->session->getFloat(key);
    if (impl_->refused.hasKey(key)) return impl_->refused.getFloat(key);
    sqlite3_stmt* s = impl_->get.s;
    ResetOnExit r{s};
    if (!impl_->readRow(s, key) || sqlite3_column_int(s, 0) != kKindFloat) return 0.0f;
    if (sqlite3_column_type(s, 1) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    return float(sqlite3_column_double(s, 1));
}

std::string SqlitePrefs::getString(std::string_view key) const {
    if (impl_->session) return impl_->session->getString(key);
    if (impl_->refused.hasKey(key)) return impl_->refused.getString(key);
    sqlite3_stmt* s = impl_->get.s;
    ResetOnExit r{s};
    if (!impl_->readRow(s, key) || sqlite3_column_int(s, 0) != kKindString) return {};
    const unsigned char* text = sqlite3_column_text(s, 1);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(s, 1)));
}

// On a read-only store a change lasts for this run only: it is not kept, so the set reports false. A
// change a writable store refuses lives on in `refused` for the rest of the run in the same way. Every
// change is recorded as kept or not (Prefs::unsavedKeys).
template <class SetInSession, class Put>
bool SqlitePrefs::change(std::string_view key, SetInSession setIn, Put put) {
    if (impl_->session) {
        setIn(*impl_->session);
        recordChange(key, false, impl_->refusal());
        return false;
    }
    const bool kept = put();
    if (kept)
        impl_->refused.deleteKey(key);
    else
        setIn(impl_->refused);
    recordChange(key, kept, kept ? "" : impl_->refusal());
    return kept;
}

bool SqlitePrefs::setInt(std::string_view key, int32_t value) {
    return change(key, [&](MemoryPrefs& m) { m.setInt(key, value); },
                  [&] { return impl_->put(key, kKindInt, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); }); });
}

bool SqlitePrefs::setFloat(std::string_view key, float value) {
    return change(key, [&](MemoryPrefs& m) { m.setFloat(key, value); }, [&] {
        return impl_->put(key, kKindFloat, [&](sqlite3_stmt* s) {
            if (std::isnan(value))
                sqlite3_bind_null(s, 3);
            else
                sqlite3_bind_double(s, 3, double(value));
        });
    });
}

bool SqlitePrefs::setString(std::string_view key, std::string_view value) {
    return change(key, [&](MemoryPrefs& m) { m.setString(key, value); }, [&] {
        return impl_->put(key, kKindString, [&](sqlite3_stmt* s) {
            sqlite3_bind_text(s, 3, value.data(), int(value.size()), SQLITE_STATIC);
        });
    });
}

void SqlitePrefs::deleteKey(std::string_view key) {
    if (impl_->session) {
        impl_->session->deleteKey(key);
        recordChange(key, false, impl_->refusal());
        return;
    }
    impl_->refused.deleteKey(key);
    impl_->bindKey(impl_->del.s, key);
    const bool kept = impl_->runWrite(impl_->del.s, [&] { return "delete '" + std::string(key) + "'"; });
    recordChange(key, kept, kept ? "" : impl_->refusal());
}

void SqlitePrefs::deleteAll() {
    if (impl_->session) {
        impl_->session->deleteAll();
        recordChangeOfAll(false, impl_->refusal());
        return;
    }
    impl_->refused.deleteAll();
    const bool kept = impl_->runWrite(impl_->delAll.s, [] { return std::string("delete every key"); });
    recordChangeOfAll(kept, kept ? "" : impl_->refusal());
}

std::vector<Prefs::Entry> SqlitePrefs::entries() const {
    if (impl_->session) return impl_->session->entries();
    std::vector<Entry> out;
    sqlite3_stmt* s = impl_->list.s;
    ResetOnExit r{s};
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        Entry e;
        const unsigned char* k = sqlite3_column_text(s, 0);
        e.key.assign(k ? reinterpret_cast<const char*>(k) : "", size_t(sqlite3_column_bytes(s, 0)));
        switch (sqlite3_column_int(s, 1)) {
            case kKindInt:
                e.kind = Kind::Int;
                e.intValue = sqlite3_column_int(s, 2);
                break;
            case kKindFloat:
                e.kind = Kind::Float;
                e.floatValue = sqlite3_column_type(s, 2) == SQLITE_NULL
                                   ? std::numeric_limits<float>::quiet_NaN()
                                   : float(sqlite3_column_double(s, 2));
                break;
            default: {
                e.kind = Kind::String;
                const unsigned char* t = sqlite3_column_text(s, 2);
                if (t)
                    e.stringValue.assign(reinterpret_cast<const char*>(t),
                                         size_t(sqlite3_column_bytes(s, 2)));
            }
        }
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) impl_->report("could not list the store: " + impl_->lastError());
    // What this run set but the store refused is what the run plays with.
    for (Entry& e : impl_->refused.entries()) {
        auto at = std::lower_bound(out.begin(), out.end(), e.key, [](const Entry& a, const std::string& k) { return a.key < k; });
        if (at != out.end() && at->key == e.key)
            *at = std::move(e);
        else
            out.insert(at, std::move(e));
    }
    return out;
}

}  // namespace pr
