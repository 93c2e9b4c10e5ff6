#pragma once
// The key-value preference store: 32-bit integers, 32-bit floats and strings under string keys.
// Reading an absent key, or a key stored with another kind, gives the kind's empty value (0, 0.0, "").

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pr {

class Runtime;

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
    void deleteKey(std::string_view key) override { values_.erase(std::string(key)); }
    void deleteAll() override { values_.clear(); }
    std::vector<Entry> entries() const override;
    /// Writes so far (tests check that nothing is rewritten needlessly).
    int writeCount() const { return writes_; }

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
        values_[std::string(key)] = std::move(v);
        ++writes_;
        return true;
    }
    std::map<std::string, Value, std::less<>> values_;
    int writes_ = 0;
};

/// The runtime's preference store. The program registers the SQLite store at start-up
/// (rt.setService<Prefs>(...)); when none is registered an empty MemoryPrefs is registered and used.
Prefs& prefsOf(Runtime& rt);

}  // namespace pr
