#pragma once
// The components of one type that are active and enabled in a runtime, from their onEnable to their
// onDisable, in no order: a runtime service, made when the first one is enabled. A search that would
// otherwise go through every component of the runtime (or every object under a page) asks it first.
// The runtime's services outlive its scenes, so a component also leaves the list when it is destroyed.

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/core.h"

namespace pr {

template <class T>
struct EnabledList {
    std::vector<T*> items;

    /// Adds c (from its onEnable); `listed` remembers the list until leave.
    static void join(T& c, EnabledList*& listed) {
        if (listed) return;
        Runtime& rt = c.runtime();
        EnabledList* list = rt.service<EnabledList>();
        if (!list) {
            auto made = std::make_shared<EnabledList>();
            list = made.get();
            rt.setService<EnabledList>(std::move(made));
        }
        list->items.push_back(&c);
        listed = list;
    }
    /// Takes c out again (from its onDisable and its destructor).
    static void leave(T& c, EnabledList*& listed) {
        if (!listed) return;
        std::vector<T*>& v = listed->items;
        if (auto it = std::find(v.begin(), v.end(), &c); it != v.end()) {
            *it = v.back();
            v.pop_back();
        }
        listed = nullptr;
    }
};

}  // namespace pr
