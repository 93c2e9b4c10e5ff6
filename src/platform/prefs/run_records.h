#pragma once
// Recorded runs: opaque byte records under a name (the game keeps the ghost of each track's best
// time-trial run here), stored beside the preferences. The SQLite backend keeps them in the preference
// database, in a table of their own (run_records), and replaces a record in one transaction, so a
// crash leaves either the old record or the new one, never a mix. The store never looks inside a
// record: checking one is the reader's job.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pr {

class Runtime;
class Log;

/// The records' interface. Backends: MemoryRunRecords (tests) and SqliteRunRecords (the game).
class RunRecords {
  public:
    virtual ~RunRecords() = default;
    /// The record stored under `name`; empty when there is none (or it cannot be read).
    virtual std::vector<uint8_t> get(std::string_view name) const = 0;
    /// Replaces the record under `name`. True once it is safe from a crash.
    virtual bool put(std::string_view name, const std::vector<uint8_t>& data) = 0;
    /// Removes the record under `name` (nothing when there is none).
    virtual void remove(std::string_view name) = 0;
};

/// Records in memory only: tests, and a run whose preference store could not be opened.
class MemoryRunRecords final : public RunRecords {
  public:
    std::vector<uint8_t> get(std::string_view name) const override {
        auto it = records_.find(name);
        return it == records_.end() ? std::vector<uint8_t>{} : it->second;
    }
    bool put(std::string_view name, const std::vector<uint8_t>& data) override {
        records_[std::string(name)] = data;
        ++writes_;
        return true;
    }
    void remove(std::string_view name) override {
        auto it = records_.find(name);
        if (it != records_.end()) records_.erase(it);
    }
    int writeCount() const { return writes_; }

  private:
    std::map<std::string, std::vector<uint8_t>, std::less<>> records_;
    int writes_ = 0;
};

/// Records in the preference database file at `path` (the file SqlitePrefs opened), over a connection
/// of their own. Names and data are bound as statement parameters.
class SqliteRunRecords final : public RunRecords {
  public:
    /// Opens the table in the database at `path`, creating the table when it is missing. Null (reported
    /// through log.error) when the file cannot be opened or the table cannot be had (a read-only file
    /// with no table yet). `log` must outlive the store.
    static std::unique_ptr<SqliteRunRecords> open(const std::string& path, Log& log);
    ~SqliteRunRecords() override;
    SqliteRunRecords(const SqliteRunRecords&) = delete;
    SqliteRunRecords& operator=(const SqliteRunRecords&) = delete;

    std::vector<uint8_t> get(std::string_view name) const override;
    bool put(std::string_view name, const std::vector<uint8_t>& data) override;
    void remove(std::string_view name) override;

  private:
    struct Impl;
    explicit SqliteRunRecords(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// The runtime's records: the ones the program registered (rt.setService<RunRecords>), else an empty
/// MemoryRunRecords registered on first use.
RunRecords& runRecordsOf(Runtime& rt);

}  // namespace pr
