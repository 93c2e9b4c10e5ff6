/*
 * Keeps the coin balance and car ownership in the preference store and raises an event when the
 * balance is set. Balance reads go through readJar, which sets a damaged value aside, and balance
 * writes through storeJar. The wallets of a runtime share one WalletShared service holding the
 * live instance and the handler list. onCreate completes the ownership list, and onStart gives a
 * missing balance its first value.
 */
#include "persistence/justasec.h"

#include <algorithm>
#include <memory>

#include "persistence/keys.h"
#include "persistence/player_prefs_x.h"
#include "platform/prefs/prefs.h"

namespace {

/// The wallet's state shared by every Justasec of one runtime (a runtime service).
struct WalletShared {
    pr::Ref<Justasec> instance;
    PricesetEvent priceset;
};

// Created on first use, so code can subscribe to Priceset before a wallet exists.
WalletShared& shared(pr::Runtime& rt) {
    if (auto* s = rt.service<WalletShared>()) return *s;
    auto s = std::make_shared<WalletShared>();
    rt.setService<WalletShared>(s);
    return *s;
}

/// Keeps the text of an unusable stored value under its damaged-copy key and says so.
void keepDamaged(pr::Runtime& rt, std::string_view key, std::string_view what) {
    pr::Prefs& prefs = pr::prefsOf(rt);
    const std::string copy = keys::damagedCopy(key);
    prefs.setString(copy, prefs.getString(key));
    rt.log().error("the stored " + std::string(what) + " could not be read; kept the damaged value under '" +
                   copy + "' and started it again");
}

}  // namespace

// ---- PricesetEvent ----

PricesetEvent::Handle PricesetEvent::subscribe(OnPriceset handler) {
    handlers_.emplace_back(next_, std::move(handler));
    return next_++;
}

void PricesetEvent::unsubscribe(Handle handle) {
    std::erase_if(handlers_, [&](const auto& h) { return h.first == handle; });
}

void PricesetEvent::raise() {
    // Handles are copied first because a handler may change the list while it runs. Each is looked
    // up again before its call; one added during the raise waits for the next.
    std::vector<Handle> order;
    for (auto& [h, f] : handlers_)
        order.push_back(h);
    for (Handle h : order) {
        auto it =
            std::find_if(handlers_.begin(), handlers_.end(), [&](const auto& e) { return e.first == h; });
        if (it == handlers_.end()) continue;
        OnPriceset f = it->second;  // a copy: the handler may unsubscribe itself
        if (f) f();
    }
}

// ---- Justasec ----

Justasec* Justasec::Instance(pr::Runtime& rt) {
    return shared(rt).instance.get();
}

PricesetEvent& Justasec::Priceset(pr::Runtime& rt) {
    return shared(rt).priceset;
}

void Justasec::onCreate() {
    WalletShared& s = shared(runtime());
    if (!s.instance) {
        s.instance = this;
        runtime().dontDestroyOnLoad(gameObject());
    } else {
        runtime().destroy(gameObject());
    }
    runtime().log().setEnabled(false);
    prepareCords();
}

void Justasec::onStart() {
    // readJar has already kept an unusable text aside here, so Setj may overwrite it.
    if (readJar().empty()) Setj(100.0f);
}

std::vector<float> Justasec::readJar() {
    pr::Runtime& rt = runtime();
    ArrayRead how;
    std::vector<float> jar = PlayerPrefsX::GetFloatArray(pr::prefsOf(rt), rt.log(), keys::jar, &how);
    // Slot S = 4 must exist, so five floats are enough; a shorter array counts as damaged even
    // when it decoded without error.
    if (jar.size() > size_t(S)) return jar;
    if (how != ArrayRead::Absent) keepDamaged(rt, keys::jar, "coin balance");
    return {};
}

float Justasec::getd() {
    std::vector<float> jar = readJar();
    return jar.empty() ? 0.0f : jar[S] / M;
}

void Justasec::storeJar(float balance, std::vector<float> jar) {
    // An empty jar asks for a rebuild with new fillers. A balance of 100 is stored as 700 in slot
    // 4.
    if (jar.size() <= size_t(S)) {
        jar.assign(L, 0.0f);
        for (float& f : jar)
            f = float(runtime().random("wallet").range(A, B));
    }
    jar[S] = balance * M;
    PlayerPrefsX::SetFloatArray(pr::prefsOf(runtime()), keys::jar, jar);
}

void Justasec::Setj(float j) {
    storeJar(j, {});
    PricesetEvent& e = Priceset(runtime());
    if (e.hasSubscribers()) e.raise();
}

void Justasec::AddS(float j) {
    std::vector<float> jar = readJar();
    float balance = jar.empty() ? 0.0f : jar[S] / M;
    storeJar(balance + j, std::move(jar));
}

pr::Vec3 Justasec::LockedFiller() {
    pr::Random& r = runtime().random("wallet");
    float x = r.range(P, Q);
    float z = r.range(P, Q);
    return {x, YL, z};
}

void Justasec::prepareCords() {
    pr::Runtime& rt = runtime();
    pr::Prefs& prefs = pr::prefsOf(rt);
    ArrayRead how;
    std::vector<pr::Vec3> cords = PlayerPrefsX::GetVector3Array(prefs, rt.log(), keys::cords, &how);
    const size_t cars = CarPrices.size();
    if (cords.size() >= cars && !cords.empty()) return;  // never shortened
    if (cords.empty()) {
        if (cars == 0) return;  // no prices set: nothing to record yet
        // An intact but empty array is not damage: it gets its first entry without a copy being
        // kept.
        if (how == ArrayRead::Corrupt || how == ArrayRead::WrongType)
            keepDamaged(rt, keys::cords, "car ownership");
        cords.push_back(V0());
    }
    // With 2 entries stored and 5 prices, three locked entries are added and the first two stay as
    // they were.
    while (cords.size() < cars)
        cords.push_back(LockedFiller());
    PlayerPrefsX::SetVector3Array(prefs, keys::cords, cords);
}
