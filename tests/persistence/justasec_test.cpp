/*
 * Exercises the Justasec wallet and what it keeps in the preference store: a float array with the
 * balance in one slot among fillers, and a Vector3 array with an entry for each car. The car
 * entries are written while the wallet is being built, the starting balance on the first frame.
 * Tests compare what the wallet's methods report with the arrays read back from the store, and
 * count the calls of Priceset subscribers. Wallet and event both belong to one runtime, so a
 * second runtime over the same store acts as a new start.
 */
#include <gtest/gtest.h>

#include "persistence/justasec.h"
#include "persistence/keys.h"
#include "persistence/player_prefs_x.h"
#include "platform/prefs/prefs.h"

namespace {

/// A runtime with two empty scenes, an in-memory store, and the log's lines recorded.
struct WalletWorld : testing::Test {
    pr::Runtime rt{makeList()};
    std::shared_ptr<pr::MemoryPrefs> prefs = std::make_shared<pr::MemoryPrefs>();
    std::vector<std::string> lines;
    // Takes the messages of the fixture's own reads, so that lines holds only what came through
    // the runtime's log.
    pr::Log quiet;

    WalletWorld() {
        // Has to come before any wallet is built, since building one already uses the store.
        rt.setService<pr::Prefs>(prefs);
        rt.log().setSink([this](std::string_view l) { lines.emplace_back(l); });
        rt.loadSceneNow(0);
    }
    static pr::SceneList makeList() {
        pr::SceneList l;
        l.add("Menu", nullptr);
        l.add("Race", nullptr);
        return l;
    }
    Justasec& addWallet(std::vector<float> prices = {0, 250, 500, 900}) {
        // Start-up waits until this scope closes on return, so CarPrices is filled in by the time
        // the car entries are counted from it.
        pr::Runtime::BuildScope build(rt);
        Justasec& w = rt.createObject("Wallet").addComponent<Justasec>();
        w.CarPrices = std::move(prices);
        return w;
    }
    // Decodes the store afresh on each call, so a test sees what was saved and not what the wallet
    // holds in memory.
    std::vector<float> jar() { return PlayerPrefsX::GetFloatArray(*prefs, quiet, keys::jar); }
    std::vector<pr::Vec3> cords() { return PlayerPrefsX::GetVector3Array(*prefs, quiet, keys::cords); }
};

bool isLocked(const pr::Vec3& e) {
    // A locked entry has exactly YL in y, with x and z anywhere from P to Q, both ends included.
    return e.y == Justasec::YL && e.x >= Justasec::P && e.x <= Justasec::Q && e.z >= Justasec::P &&
           e.z <= Justasec::Q;
}

}  // namespace

TEST_F(WalletWorld, FirstStartGivesAHundredCoinsAndCarZero) {
    ASSERT_TRUE(rt.log().enabled());
    Justasec& w = addWallet();
    // Building the wallet switches the runtime's log off, hence the check on either side of
    // addWallet().
    EXPECT_FALSE(rt.log().enabled());
    int raised = 0;
    float seen = -1;
    // Subscribed before the first frame, because the event under test is raised during that frame.
    Justasec::Priceset(rt).subscribe([&] {
        ++raised;
        seen = Justasec::Instance(rt)->getd();
    });
    rt.frame(0.02);

    EXPECT_EQ(w.getd(), 100.0f);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(seen, 100.0f);  // the display reads the new balance inside the handler
    std::vector<float> j = jar();
    ASSERT_EQ(j.size(), size_t(Justasec::L));
    // The stored number is the balance times M, while getd() gives the plain 100.
    EXPECT_EQ(j[Justasec::S], 100.0f * Justasec::M);
    for (int i = 0; i < Justasec::L; ++i) {
        if (i == Justasec::S) continue;
        // Fillers are whole numbers from A up to but not including B.
        EXPECT_EQ(j[i], std::floor(j[i]));
        EXPECT_GE(j[i], float(Justasec::A));
        EXPECT_LT(j[i], float(Justasec::B));
    }
    std::vector<pr::Vec3> c = cords();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0], Justasec::V0());
    EXPECT_TRUE(Justasec::IsOwned(c[0]));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(isLocked(c[i])) << i;
    EXPECT_TRUE(lines.empty());
}

TEST_F(WalletWorld, AddSKeepsTheFillersAndRaisesNothing) {
    Justasec& w = addWallet();
    rt.frame(0.02);
    int raised = 0;
    Justasec::Priceset(rt).subscribe([&] { ++raised; });
    std::vector<float> before = jar();
    // 100 + 38 = 138. Only slot S may change, so the other slots are compared with a copy taken
    // before the call.
    w.AddS(38);
    std::vector<float> after = jar();
    EXPECT_EQ(w.getd(), 138.0f);
    EXPECT_EQ(raised, 0);
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < Justasec::L; ++i) {
        if (i != Justasec::S) {
            EXPECT_EQ(after[i], before[i]) << i;
        }
    }
}

TEST_F(WalletWorld, SetjRewritesEveryFillerAndRaisesOnce) {
    Justasec& w = addWallet();
    rt.frame(0.02);
    int a = 0, b = 0;
    PricesetEvent& e = Justasec::Priceset(rt);
    e.subscribe([&] { ++a; });
    // The handle is kept so that this one subscriber can be removed: the second Setj then raises a
    // to 2 and leaves b at 1.
    PricesetEvent::Handle gone = e.subscribe([&] { ++b; });
    std::vector<float> before = jar();
    // Setj replaces the balance where AddS adds to it: 100 becomes 250, not 350.
    w.Setj(250);
    std::vector<float> after = jar();
    EXPECT_EQ(w.getd(), 250.0f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    for (int i = 0; i < Justasec::L; ++i) {
        if (i != Justasec::S) {
            // A filler that came out with its old number would count as not rewritten.
            EXPECT_NE(after[i], before[i]) << i;
        }
    }
    e.unsubscribe(gone);
    w.Setj(10);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST_F(WalletWorld, AStoredBalanceIsKeptOnTheNextStart) {
    addWallet().Setj(1234);
    rt.frame(0.02);
    // Shares nothing with the first runtime but the store, so the balance can only have come from
    // there.
    pr::Runtime next{makeList()};
    next.setService<pr::Prefs>(prefs);
    next.loadSceneNow(0);
    Justasec* w;
    {
        pr::Runtime::BuildScope build(next);
        w = &next.createObject("Wallet").addComponent<Justasec>();
        w->CarPrices = {0, 250, 500, 900};
    }
    next.frame(0.02);
    EXPECT_EQ(w->getd(), 1234.0f);
}

TEST_F(WalletWorld, OwnershipGrowsForNewCarsAndIsNeverShortened) {
    // The wanted length is the larger of the two counts: 2 stored and 4 prices give 4, 6 stored
    // and 4 prices stay at 6.
    struct Case {
        size_t stored;
        size_t prices;
        size_t want;
    } cases[] = {{2, 4, 4}, {6, 4, 6}, {4, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " stored, " + std::to_string(c.prices) + " prices");
        pr::Runtime world{makeList()};
        auto store = std::make_shared<pr::MemoryPrefs>();
        world.setService<pr::Prefs>(store);
        world.loadSceneNow(0);
        std::vector<pr::Vec3> old;
        // Entry 1 is marked owned and x counts upward, so a lost purchase or a change of order
        // would show in the comparison.
        for (size_t i = 0; i < c.stored; ++i)
            old.push_back({float(i), i == 1 ? Justasec::YO : Justasec::YL, 3.0f});
        PlayerPrefsX::SetVector3Array(*store, keys::cords, old);
        const std::string storedText = store->getString(keys::cords);
        {
            pr::Runtime::BuildScope build(world);
            world.createObject("Wallet").addComponent<Justasec>().CarPrices.assign(c.prices, 100.0f);
        }
        std::vector<pr::Vec3> now = PlayerPrefsX::GetVector3Array(*store, quiet, keys::cords);
        ASSERT_EQ(now.size(), c.want);
        for (size_t i = 0; i < c.stored; ++i)
            EXPECT_EQ(now[i], old[i]) << i;
        for (size_t i = c.stored; i < c.want; ++i)
            EXPECT_TRUE(isLocked(now[i])) << i;
        // With nothing to add, the stored text itself must be unchanged, which asks more than
        // equal decoded entries.
        if (c.stored >= c.prices) {
            EXPECT_EQ(store->getString(keys::cords), storedText);
        }
    }
}

TEST_F(WalletWorld, BuyingMovesTheOldYIntoZ) {
    Justasec& w = addWallet();
    pr::Vec3 locked = w.LockedFiller();
    pr::Vec3 bought = Justasec::Bought(locked);
    EXPECT_FALSE(Justasec::IsOwned(locked));
    EXPECT_TRUE(Justasec::IsOwned(bought));
    // x stays, y takes the owned mark YO, and the old YL replaces the filler that was in z.
    EXPECT_EQ(bought, pr::Vec3(locked.x, Justasec::YO, Justasec::YL));
}

TEST_F(WalletWorld, OneWalletPerRuntimeKeptAcrossSceneLoads) {
    Justasec& first = addWallet();
    EXPECT_EQ(Justasec::Instance(rt), &first);
    Justasec& second = addWallet();
    // A Ref tests false once its object is destroyed, whereas the plain reference second must not
    // be used after that frame.
    pr::Ref<pr::GameObject> secondObject = &second.gameObject();
    EXPECT_EQ(Justasec::Instance(rt), &first);
    rt.frame(0.02);
    EXPECT_FALSE(secondObject);  // destroyed itself
    rt.loadSceneNow(1);
    EXPECT_EQ(Justasec::Instance(rt), &first);
    EXPECT_EQ(rt.find("Wallet"), &first.gameObject());

    // Another runtime (another test, another run) has a wallet of its own.
    pr::Runtime other{makeList()};
    EXPECT_EQ(Justasec::Instance(other), nullptr);
    EXPECT_FALSE(Justasec::Priceset(other).hasSubscribers());
}

TEST_F(WalletWorld, UnreadableValuesStartAgainAndAreKeptAside) {
    prefs->setString(keys::jar, "this is no balance");
    prefs->setString(keys::cords, "AAAAgD8AAABAAABAQA==");  // three floats where 3-vectors belong
    Justasec& w = addWallet();
    rt.frame(0.02);
    EXPECT_EQ(w.getd(), 100.0f);
    ASSERT_EQ(cords().size(), 4u);
    EXPECT_EQ(cords()[0], Justasec::V0());
    // The unusable text survives unchanged under a key of its own, while the normal key now holds
    // a fresh array.
    EXPECT_EQ(prefs->getString(keys::damagedCopy(keys::jar)), "this is no balance");
    EXPECT_EQ(prefs->getString(keys::damagedCopy(keys::cords)), "AAAAgD8AAABAAABAQA==");
    // Damage is reported even with the diagnostic log switched off.
    std::string all;
    // Joined into one text so that the searches do not depend on the order or number of the lines.
    for (auto& l : lines)
        all += l + "\n";
    EXPECT_NE(all.find("Corrupt preference file for jar"), std::string::npos) << all;
    EXPECT_NE(all.find("cords is not a Vector3 array"), std::string::npos) << all;
    EXPECT_NE(all.find("kept the damaged value under 'jar.damaged'"), std::string::npos) << all;
}

TEST_F(WalletWorld, AddSWithoutAUsableBalanceStartsFromZero) {
    Justasec& w = addWallet();  // no frame yet: "jar" has never been written
    w.AddS(40);
    EXPECT_EQ(w.getd(), 40.0f);
    // AddS writes a complete array, fillers included, even when there was none to start from.
    EXPECT_EQ(jar().size(), size_t(Justasec::L));
    rt.frame(0.02);  // the first frame finds a balance and leaves it
    EXPECT_EQ(w.getd(), 40.0f);
}
