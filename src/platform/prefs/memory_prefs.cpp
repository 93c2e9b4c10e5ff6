/*
 * Tracks which changes a store could not keep, lists the in-memory store's values, and gives a
 * runtime with no registered store an empty in-memory one.
 */
#include <algorithm>

#include "platform/core/runtime.h"
#include "platform/prefs/prefs.h"

namespace pr {

void Prefs::recordChange(std::string_view key, bool kept, std::string_view why) {
    noteChange(key);
    const auto it = std::find(unsaved_.begin(), unsaved_.end(), key);
    if (kept) {
        if (it != unsaved_.end()) unsaved_.erase(it);
        return;
    }
    // A key refused again keeps its place: refusing a, b, a leaves a, b.
    if (it == unsaved_.end()) unsaved_.emplace_back(key);
    // A later kept change leaves this reason standing.
    lastRefusal_ = why;
}

void Prefs::recordChangeOfAll(bool kept, std::string_view why) {
    noteChange();
    if (kept) {
        unsaved_.clear();
        return;
    }
    // "*" stands for every key on the list; this counts a second change, so changeCount rises by
    // two.
    recordChange("*", false, why);
}

std::vector<Prefs::Entry> MemoryPrefs::entries() const {
    std::vector<Entry> out;
    // The map is sorted, which gives the promised key order.
    for (auto& [key, v] : values_) {
        Entry e;
        e.key = key;
        if (auto* i = std::get_if<int32_t>(&v)) {
            e.kind = Kind::Int;
            e.intValue = *i;
        } else if (auto* f = std::get_if<float>(&v)) {
            e.kind = Kind::Float;
            e.floatValue = *f;
        } else {
            e.kind = Kind::String;
            e.stringValue = std::get<std::string>(v);
        }
        out.push_back(std::move(e));
    }
    return out;
}

Prefs& prefsOf(Runtime& rt) {
    if (Prefs* p = rt.service<Prefs>()) return *p;
    auto mem = std::make_shared<MemoryPrefs>();
    // Registered so that later calls find this same store and its values.
    rt.setService<Prefs>(mem);
    return *mem;
}

}  // namespace pr
