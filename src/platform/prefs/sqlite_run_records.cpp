// Recorded runs in the preference database: table run_records(name TEXT PRIMARY KEY, data BLOB NOT NULL)
// WITHOUT ROWID, over a connection of its own in WAL mode (the preference store set the file up).

#include <sqlite3.h>

#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/prefs/run_records.h"
#include "platform/prefs/store_location.h"

namespace pr {

namespace {
// Milliseconds SQLite keeps retrying a lock held by another connection before a call fails, so a
// caller here can block for up to 10 seconds.
constexpr int kBusyTimeoutMs = 10000;
}

struct SqliteRunRecords::Impl {
    std::string path;
    Log* log = nullptr;
    sqlite3* db = nullptr;
    sqlite3_stmt *get = nullptr, *put = nullptr, *del = nullptr;

    // Finalizing a null statement does nothing, so this also cleans up after an open() that
    // stopped halfway.
    ~Impl() {
        sqlite3_finalize(get);
        sqlite3_finalize(put);
        sqlite3_finalize(del);
        if (db) sqlite3_close_v2(db);
    }
    // sqlite3_errmsg describes the connection's latest failure, so call this before running
    // further SQL on it.
    void report(const std::string& what) const {
        if (log) log->error("recorded runs in " + path + ": " + what + (db ? std::string(": ") + sqlite3_errmsg(db) : ""));
    }
    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

std::unique_ptr<SqliteRunRecords> SqliteRunRecords::open(const std::string& path, Log& log) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->log = &log;
    // Without SQLITE_OPEN_CREATE a missing file is an error and is not created here.
    if (sqlite3_open_v2(path.c_str(), &impl->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        impl->report("cannot open the database");
        return nullptr;
    }
    sqlite3_busy_timeout(impl->db, kBusyTimeoutMs);
    impl->exec("PRAGMA synchronous=FULL");
    if (!impl->exec("CREATE TABLE IF NOT EXISTS run_records(name TEXT PRIMARY KEY, data BLOB NOT NULL) WITHOUT ROWID")) {
        impl->report("cannot create the table");
        return nullptr;
    }
    const char* sql[3] = {"SELECT data FROM run_records WHERE name = ?1",
                          "INSERT OR REPLACE INTO run_records(name, data) VALUES(?1, ?2)",
                          "DELETE FROM run_records WHERE name = ?1"};
    sqlite3_stmt** out[3] = {&impl->get, &impl->put, &impl->del};
    // Preparing resolves table and column names, so this has to follow the CREATE TABLE.
    for (int i = 0; i < 3; ++i)
        if (sqlite3_prepare_v2(impl->db, sql[i], -1, out[i], nullptr) != SQLITE_OK) {
            impl->report("cannot prepare a statement");
            return nullptr;
        }
    return std::unique_ptr<SqliteRunRecords>(new SqliteRunRecords(std::move(impl)));
}

SqliteRunRecords::SqliteRunRecords(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqliteRunRecords::~SqliteRunRecords() = default;

// An unknown name, a zero-length record and a failed read all return an empty vector; only the
// failure is logged.
std::vector<uint8_t> SqliteRunRecords::get(std::string_view name) const {
    sqlite3_stmt* s = impl_->get;
    std::vector<uint8_t> out;
    sqlite3_bind_text(s, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(s, 0));
        const int n = sqlite3_column_bytes(s, 0);
        // The blob pointer is valid only until the statement is reset, so the bytes are copied out
        // first.
        if (data && n > 0) out.assign(data, data + n);
    } else if (rc != SQLITE_DONE) {
        impl_->report("cannot read " + std::string(name));
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return out;
}

bool SqliteRunRecords::put(std::string_view name, const std::vector<uint8_t>& data) {
    // One transaction: the old record stays whole until the new one is committed.
    if (!impl_->exec("BEGIN IMMEDIATE")) {
        impl_->report("cannot start writing " + std::string(name));
        return false;
    }
    sqlite3_stmt* s = impl_->put;
    sqlite3_bind_text(s, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    // An empty vector's data() may be null, which would bind SQL NULL and break the NOT NULL
    // column; a non-null pointer with size 0 stores a zero-length blob.
    sqlite3_bind_blob(s, 2, data.empty() ? "" : static_cast<const void*>(data.data()), int(data.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    // A failed insert skips COMMIT. The report precedes ROLLBACK to keep the error text, and
    // ROLLBACK closes the transaction, without which the next BEGIN would fail.
    if (!ok || !impl_->exec("COMMIT")) {
        impl_->report("cannot write " + std::string(name));
        impl_->exec("ROLLBACK");
        return false;
    }
    storeFileWritten();
    return true;
}

// With no explicit transaction, the DELETE commits by itself as the step completes. Removing an
// unknown name also ends in SQLITE_DONE and counts as a write.
void SqliteRunRecords::remove(std::string_view name) {
    sqlite3_stmt* s = impl_->del;
    sqlite3_bind_text(s, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) != SQLITE_DONE)
        impl_->report("cannot remove " + std::string(name));
    else
        storeFileWritten();
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

// When no service is registered, records go to memory. Registering that object makes later calls
// find the same records instead of a new empty set.
RunRecords& runRecordsOf(Runtime& rt) {
    if (RunRecords* r = rt.service<RunRecords>()) return *r;
    auto mem = std::make_shared<MemoryRunRecords>();
    rt.setService<RunRecords>(mem);
    return *mem;
}

}  // namespace pr
