// The wallet's stored strings: whatever "jar" (the balance) and "cords" (car ownership) hold, the wallet
// starts, reads its balance and ownership, and adds coins without failing. The input is the stored
// "jar" text, a newline, then the stored "cords" text.
#include <cstdint>
#include <memory>
#include <string_view>

#include "persistence/justasec.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const size_t cut = in.find('\n');
    pr::SceneList scenes;
    scenes.add("Wallet", [](pr::Scene&) {});
    pr::Runtime rt(std::move(scenes));
    rt.log().setSink([](std::string_view) {});
    auto prefs = std::make_shared<pr::MemoryPrefs>();
    prefs->setString(keys::jar, in.substr(0, cut));
    if (cut != std::string_view::npos) prefs->setString(keys::cords, in.substr(cut + 1));
    rt.setService<pr::Prefs>(prefs);
    rt.loadSceneNow(0);
    auto& wallet = rt.createObject("Justasec").addComponent<Justasec>();
    wallet.CarPrices = {0, 250, 600, 1200};
    rt.frame(0.02);
    (void)wallet.getd();
    wallet.AddS(10.0f);
    (void)wallet.getd();
    return 0;
}
