#pragma once
// Justasec: the coin wallet and the record of owned cars, kept scrambled in the preference store.
//
// "jar" (float array of L entries): slot S holds balance × M, every other slot a random whole filler
// in [A, B), drawn afresh whenever the whole array is rebuilt.
// "cords" (3-vector array, one entry per car index): y == YL means locked, anything else owned. A
// locked entry is (random x, YL, random z) with x, z in [P, Q]; car 0 starts as V0; buying turns
// (x, y, z) into (x, YO, y).
// One wallet per runtime: the first one created becomes Justasec::Instance and is kept across scene
// loads; a later one destroys its own object.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/core.h"

/// A handler of the Priceset event.
using OnPriceset = std::function<void()>;

/// A list of OnPriceset handlers.
class PricesetEvent {
  public:
    using Handle = uint64_t;
    /// Adds a handler; keep the handle to remove it.
    Handle subscribe(OnPriceset handler);
    /// Removes a handler (unknown handles are ignored).
    void unsubscribe(Handle handle);
    bool hasSubscribers() const { return !handlers_.empty(); }
    /// Runs every handler once, in subscription order. Handlers may subscribe or unsubscribe meanwhile;
    /// a handler removed during the raise is not run.
    void raise();

  private:
    std::vector<std::pair<Handle, OnPriceset>> handlers_;
    Handle next_ = 1;
};

/// The wallet component (one per runtime; see the header comment).
class Justasec : public pr::Component {
  public:
    // ---- Scrambling parameters (the same everywhere; changing them loses stored wallets) ----
    static constexpr int L = 7;       ///< floats in "jar"
    static constexpr int S = 4;       ///< the balance slot
    static constexpr float M = 7.0f;  ///< balance factor
    static constexpr int A = 100;     ///< fillers: whole numbers in [A, B)
    static constexpr int B = 50000;
    static constexpr float YL = -17.0f;  ///< y of a locked car
    static constexpr float YO = 42.0f;   ///< y of an owned car
    static constexpr float P = -100.0f;  ///< locked fillers: x and z in [P, Q]
    static constexpr float Q = 100.0f;
    /// The entry of car 0 on a first start.
    static pr::Vec3 V0() { return {27.5f, YO, -63.25f}; }

    /// Price in coins of each car, by car index (whole numbers; entry 0 is the car owned from the start).
    std::vector<float> CarPrices;

    /// The live wallet of this runtime, or null.
    static Justasec* Instance(pr::Runtime& rt);
    /// The event raised after every Setj in this runtime.
    static PricesetEvent& Priceset(pr::Runtime& rt);

    /// The balance (0 while "jar" holds no usable balance).
    float getd();
    /// Sets the balance to j: rebuilds "jar" with fresh fillers, then raises Priceset.
    void Setj(float j);
    /// Adds j to the balance, keeping the fillers; raises nothing.
    void AddS(float j);

    /// True when a "cords" entry marks its car as owned.
    static bool IsOwned(const pr::Vec3& entry) { return entry.y != YL; }
    /// The entry of a car once bought: (x, YO, old y).
    static pr::Vec3 Bought(const pr::Vec3& entry) { return {entry.x, YO, entry.y}; }
    /// A fresh locked entry.
    pr::Vec3 LockedFiller();

    void onCreate() override;
    void onStart() override;

  private:
    /// "jar" when it holds a usable balance; otherwise empty, after keeping a damaged value aside.
    std::vector<float> readJar();
    void storeJar(float balance, std::vector<float> jar);
    void prepareCords();
};
