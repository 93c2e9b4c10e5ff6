#pragma once
// The key-value preference store: 32-bit integers, 32-bit floats and strings under string keys.
// Reading an absent key, or a key stored with another kind, gives the kind's empty value (0, 0.0, "").
// Backends: MemoryPrefs (unit tests) and SqlitePrefs (the game's store; see docs/persistence.md).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pr {

class Runtime;
class Log;

/// The store's interface. Backends: MemoryPrefs (tests) and the SQLite store (the game).
class Prefs {
  public:
    enum class Kind { Int, Float, String };
    /// One stored value, for listing.
    struct Entry {
        std::string key;
        Kind kind;
        int32_t intValue = 0;
        float floatValue = 0.0f;
        std::string stringValue;
    };

    virtual ~Prefs() = default;
    virtual bool hasKey(std::string_view key) const = 0;
    virtual int32_t getInt(std::string_view key) const = 0;
    virtual float getFloat(std::string_view key) const = 0;
    virtual std::string getString(std::string_view key) const = 0;
    /// Stores a value (replacing any value of any kind). False when the store could not keep it; a
    /// true result means the value is already safe from a crash.
    virtual bool setInt(std::string_view key, int32_t value) = 0;
    virtual bool setFloat(std::string_view key, float value) = 0;
    virtual bool setString(std::string_view key, std::string_view value) = 0;
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;
    /// Every stored value, ordered by key.
    virtual std::vector<Entry> entries() const = 0;

    /// The keys whose last change this run the store could not keep (a full disk, a store opened
    /// read-only), in the order they were first refused; a later change of the key that is kept takes it
    /// off the list. Empty while everything set so far is safe. The game's programs read it to say what
    /// was not stored instead of claiming success.
    const std::vector<std::string>& unsavedKeys() const { return unsaved_; }
    /// Why the last refused change was refused (empty when none was).
    const std::string& lastRefusal() const { return lastRefusal_; }

    /// Rises with every set and delete made through this store (kept or not). A reader that keeps a
    /// value (KeptString) reads the store again only when this has moved, so nothing that runs every
    /// frame has to query the store. Writes by another process sharing the file do not move it: they
    /// reach this run's kept values with the next write made here.
    uint64_t changeCount() const { return changes_; }
    /// Rises with every set and delete of `key` made through this store, and of the few other keys that
    /// share its slot in a small table (and with every change the store cannot pin to one key, as a
    /// deleteAll): a reader of one key that compares this reads the store again only when that key may
    /// have changed, not whenever anything was written.
    uint64_t changeCountOf(std::string_view key) const { return allKeysChanges_ + keyChanges_[changeSlot(key)]; }

  protected:
    /// Backends call this after every change: `kept` false puts the key on the unsaved list. It moves
    /// the change count too.
    void recordChange(std::string_view key, bool kept, std::string_view why = {});
    /// After deleteAll: every key's change is kept (true) or none is.
    void recordChangeOfAll(bool kept, std::string_view why = {});
    /// Moves the change count (for a backend whose change does not pass through recordChange), of every
    /// key or of one.
    void noteChange() {
        ++changes_;
        ++allKeysChanges_;
    }
    void noteChange(std::string_view key) {
        ++changes_;
        ++keyChanges_[changeSlot(key)];
    }

  private:
    static constexpr size_t kChangeSlots = 64;
    static size_t changeSlot(std::string_view key) {
        uint32_t h = 2166136261u;  // FNV-1a
        for (unsigned char c : key) h = (h ^ c) * 16777619u;
        return h % kChangeSlots;
    }

    std::vector<std::string> unsaved_;
    std::string lastRefusal_;
    uint64_t changes_ = 0;
    uint64_t allKeysChanges_ = 0;
    uint64_t keyChanges_[kChangeSlots] = {};
};

/// One key's string value kept by a reader that needs it often (every frame): read from the store the
/// first time and again only after the key may have changed (Prefs::changeCountOf), so it always equals
/// store.getString(key) for changes made through the store.
class KeptString {
  public:
    explicit KeptString(std::string_view key) : key_(key) {}
    const std::string& get(const Prefs& store) {
        if (&store != store_ || store.changeCountOf(key_) != seen_) {
            value_ = store.getString(key_);
            store_ = &store;
            seen_ = store.changeCountOf(key_);
        }
        return value_;
    }

  private:
    std::string key_;
    std::string value_;
    const Prefs* store_ = nullptr;
    uint64_t seen_ = 0;
};

/// A store in memory only: for unit tests.
class MemoryPrefs final : public Prefs {
  public:
    bool hasKey(std::string_view key) const override { return values_.count(std::string(key)) != 0; }
    int32_t getInt(std::string_view key) const override { return get<int32_t>(key); }
    float getFloat(std::string_view key) const override { return get<float>(key); }
    std::string getString(std::string_view key) const override { return get<std::string>(key); }
    bool setInt(std::string_view key, int32_t v) override { return put(key, v); }
    bool setFloat(std::string_view key, float v) override { return put(key, v); }
    bool setString(std::string_view key, std::string_view v) override { return put(key, std::string(v)); }
    void deleteKey(std::string_view key) override {
        noteChange(key);
        values_.erase(std::string(key));
    }
    void deleteAll() override {
        noteChange();
        values_.clear();
    }
    std::vector<Entry> entries() const override;
    /// Writes so far (tests check that nothing is rewritten needlessly).
    int writeCount() const { return writes_; }
    /// Marks this store as a stand-in for one that could not be had (`why`): the values play for the run,
    /// but every change is listed as not kept (unsavedKeys).
    void standInFor(std::string why) { standInWhy_ = std::move(why); }

  private:
    using Value = std::variant<int32_t, float, std::string>;
    template <class T>
    T get(std::string_view key) const {
        auto it = values_.find(std::string(key));
        if (it == values_.end()) return T{};
        if (auto* v = std::get_if<T>(&it->second)) return *v;
        return T{};
    }
    bool put(std::string_view key, Value v) {
        noteChange(key);
        values_[std::string(key)] = std::move(v);
        ++writes_;
        if (standInWhy_.empty()) return true;
        recordChange(key, false, standInWhy_);
        return false;
    }
    std::map<std::string, Value, std::less<>> values_;
    int writes_ = 0;
    std::string standInWhy_;
};

/// Where the game's store lives: `cliPath` when not empty (the --prefs option), else $POCKETRACE_PREFS,
/// else $XDG_DATA_HOME/pocketrace/prefs.sqlite (an absolute XDG_DATA_HOME only), else
/// ~/.local/share/pocketrace/prefs.sqlite. Empty when no home folder can be found.
std::string resolvePrefsPath(std::string_view cliPath);

/// The game's store: one SQLite database file in WAL mode with synchronous commits, so a value whose
/// set returned true survives the process being killed. Several processes may share one file.
/// Keys are bound as statement parameters; only this class touches SQLite.
class SqlitePrefs final : public Prefs {
  public:
    /// Opens or creates the store at `path` (creating its folder). A file SQLite finds to be no database
    /// or corrupt is moved aside under a dated name (never deleted), reported through log.error, and a
    /// fresh store is started. An intact store that cannot be written (its permissions) opens read-only:
    /// it plays from a copy of the stored values, this run's changes apply to the copy only (each set
    /// returns false: nothing is kept), and log.error says so once. Null (reported)
    /// when no store can be had at `path`: a folder, a file that cannot be read, another program's
    /// database; nothing is renamed then. `log` must outlive the store: later failures go to it too.
    /// A store written by a newer game (a higher schema version) opens read-only in the same way, and so
    /// does an intact store on a disk too full to open it for writing. A change the open store refuses
    /// later (the disk fills) returns false, is reported, goes on the unsaved list and still plays for the
    /// rest of the run (reads see it); nothing already stored is lost.
    static std::unique_ptr<SqlitePrefs> open(const std::string& path, Log& log);
    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    bool hasKey(std::string_view key) const override;
    int32_t getInt(std::string_view key) const override;
    float getFloat(std::string_view key) const override;
    std::string getString(std::string_view key) const override;
    bool setInt(std::string_view key, int32_t value) override;
    bool setFloat(std::string_view key, float value) override;
    bool setString(std::string_view key, std::string_view value) override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;
    std::vector<Entry> entries() const override;
    /// The database file.
    const std::string& path() const;
    /// Why the store is read-only (the file or its folder cannot be written); empty when it is writable.
    const std::string& readOnlyReason() const;
    /// Where a damaged file was moved when this store was opened; empty when none was.
    const std::string& movedAsideTo() const;

  private:
    struct Impl;
    explicit SqlitePrefs(std::unique_ptr<Impl> impl);
    template <class SetInSession, class Put>
    bool change(std::string_view key, SetInSession setIn, Put put);
    std::unique_ptr<Impl> impl_;
};

/// The runtime's preference store. The program registers the SQLite store at start-up
/// (rt.setService<Prefs>(...)); when none is registered an empty MemoryPrefs is registered and used.
Prefs& prefsOf(Runtime& rt);

}  // namespace pr
