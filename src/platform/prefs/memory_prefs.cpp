/*
 * Lists the in-memory values as typed entries in the map's key order, and finds or registers a
 * runtime's store.
 */
#include "platform/core/runtime.h"
#include "platform/prefs/prefs.h"

namespace pr {

std::vector<Prefs::Entry> MemoryPrefs::entries() const {
    std::vector<Entry> out;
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
            // Only the string alternative remains here, so std::get below cannot throw.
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
    // Registering shares ownership, so the returned reference can outlive the local pointer.
    rt.setService<Prefs>(mem);
    return *mem;
}

}  // namespace pr
