/*
 * Turns the advert settings file into an AdsDef and hands the result to the house-ads network and
 * the ads controller. Reading is strict: an unknown field, a wrong type or a value out of range
 * throws a DataError with the field's path, while an absent field keeps its default. The settings
 * are read once per runtime and stored there as a service, which the network installation and the
 * controller setup both use. The network is installed before the controller is added.
 */
#include "content/ads_defs.h"
#include "platform/core/data_file.h"

#include <cctype>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ads/ads_controller.h"
#include "content/race_scene.h"

namespace content {

namespace {

using nlohmann::json;

// Returns a pointer into `j`, valid only while `j` lives, or null when the key is absent, which
// callers take as "keep the default".
const json* member(const json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// Refuses anything but an object, and any key outside `known`, so a misspelt setting is reported
// instead of silently leaving its default in force. `where` is the path of the object, empty at
// the top level: "fillrate" inside "network" is reported as "network.fillrate".
void checkKeys(const json& j, const std::string& file, const std::string& where,
               std::initializer_list<const char*> known) {
    if (!j.is_object()) throw pr::DataError(file, where, "must be an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) throw pr::DataError(file, where.empty() ? it.key() : where + "." + it.key(), "is not a known field");
    }
}

// The length is counted in UTF-8 bytes, so an accented letter may use up two. A field may be left
// out, but it may not be present and empty.
std::string text(const json& j, const std::string& file, const std::string& field, size_t maxLength) {
    if (!j.is_string()) throw pr::DataError(file, field, "must be a string");
    std::string s = j.get<std::string>();
    if (s.empty() || s.size() > maxLength)
        throw pr::DataError(file, field, "must be 1 to " + std::to_string(maxLength) + " characters");
    return s;
}

double number(const json& j, const std::string& file, const std::string& field, double lo, double hi) {
    if (!j.is_number()) throw pr::DataError(file, field, "must be a number");
    const double v = j.get<double>();
    // Both limits are allowed. Written as a negated range test so that a NaN, which fails every
    // comparison, would be refused too. The limits are printed through json to get "0.5" rather
    // than "0.500000".
    if (!(v >= lo && v <= hi))
        throw pr::DataError(file, field, "must be between " + json(lo).dump() + " and " + json(hi).dump());
    return v;
}

// Longer strings are already refused by the limit given to text(); shorter ones fail the size test
// here. Upper and lower case digits are both accepted and kept as written.
std::string hexId(const json& j, const std::string& file, const std::string& field) {
    std::string s = text(j, file, field, 32);
    bool hex = s.size() == 32;
    // The cast matters: isxdigit is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    for (char c : s) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex) throw pr::DataError(file, field, "must be 32 hexadecimal digits");
    return s;
}

}  // namespace

AdsDef readAdsDef(const std::filesystem::path& path) {
    const std::string file = path.string();
    const json j = pr::parseDataJson(pr::readDataFile(path), file);
    checkKeys(j, file, "", {"units", "testDevices", "network", "promotions"});
    // Starts with every default in place; the blocks below overwrite just the fields the file
    // gives. The first problem throws, so a caller never receives a half-read result.
    AdsDef d;
    if (const json* u = member(j, "units")) {
        checkKeys(*u, file, "units", {"interstitial", "banner", "rewarded"});
        if (const json* v = member(*u, "interstitial")) d.interstitialUnit = text(*v, file, "units.interstitial", 128);
        if (const json* v = member(*u, "banner")) d.bannerUnit = text(*v, file, "units.banner", 128);
        if (const json* v = member(*u, "rewarded")) d.rewardedUnit = text(*v, file, "units.rewarded", 128);
    }
    if (const json* t = member(j, "testDevices")) {
        checkKeys(*t, file, "testDevices", {"global", "request"});
        if (const json* v = member(*t, "global")) d.testDeviceGlobal = hexId(*v, file, "testDevices.global");
        if (const json* v = member(*t, "request")) d.testDeviceRequest = hexId(*v, file, "testDevices.request");
    }
    // A reference into `d`, so what is set through it is part of the returned settings.
    pr::ads::NetworkSettings& n = d.network;
    if (const json* net = member(j, "network")) {
        checkKeys(*net, file, "network",
                  {"fillRate", "initDelay", "loadDelay", "failShows", "interstitialCloseDelay", "rewardedLength",
                   "interstitialCap"});
        if (const json* v = member(*net, "fillRate")) n.fillRate = float(number(*v, file, "network.fillRate", 0, 1));
        if (const json* v = member(*net, "initDelay")) n.initDelay = number(*v, file, "network.initDelay", 0, 30);
        if (const json* v = member(*net, "loadDelay")) n.loadDelay = number(*v, file, "network.loadDelay", 0, 30);
        if (const json* v = member(*net, "failShows")) {
            // Checked by hand because get<bool>() on another type throws the JSON library's own
            // exception, which adsDefOf does not catch as a DataError.
            if (!v->is_boolean()) throw pr::DataError(file, "network.failShows", "must be true or false");
            n.failShows = v->get<bool>();
        }
        if (const json* v = member(*net, "interstitialCloseDelay"))
            n.interstitialCloseDelay = number(*v, file, "network.interstitialCloseDelay", 0, 30);
        if (const json* v = member(*net, "interstitialCap"))
            n.interstitialCap = number(*v, file, "network.interstitialCap", 0, 3600);
        if (const json* v = member(*net, "rewardedLength"))
            n.rewardedLength = number(*v, file, "network.rewardedLength", 0.5, 60);
    }
    if (const json* p = member(j, "promotions")) {
        if (!p->is_array() || p->size() > 64) throw pr::DataError(file, "promotions", "must be a list of at most 64");
        for (size_t i = 0; i < p->size(); ++i) {
            const std::string where = "promotions[" + std::to_string(i) + "]";
            const json& e = (*p)[i];
            checkKeys(e, file, where, {"title", "text", "color"});
            pr::ads::Promotion promo;
            const json* title = member(e, "title");
            // The title is the one required field of a promotion; without "text" or "color" the
            // Promotion's own defaults stay.
            if (!title) throw pr::DataError(file, where + ".title", "is missing");
            promo.title = text(*title, file, where + ".title", 48);
            if (const json* v = member(e, "text")) promo.text = text(*v, file, where + ".text", 80);
            if (const json* c = member(e, "color")) {
                if (!c->is_array() || c->size() != 3)
                    throw pr::DataError(file, where + ".color", "must be an array of 3 numbers");
                // Each component runs from 0 to 1, as in [1, 0.5, 0]; a bad one is reported under
                // the color field without its index.
                for (int k = 0; k < 3; ++k)
                    promo.color[k] = float(number((*c)[size_t(k)], file, where + ".color", 0, 1));
            }
            n.promotions.push_back(std::move(promo));
        }
    }
    return d;
}

// Returns the stored settings, reading the file on the first call only. The assignment happens
// after a complete read, so when readAdsDef throws, `d` still holds the untouched defaults.
const AdsDef& adsDefOf(pr::Runtime& rt) {
    if (auto* d = rt.service<AdsDef>()) return *d;
    auto d = std::make_shared<AdsDef>();
    try {
        *d = readAdsDef(dataFolder() / "ads.json");
    } catch (const pr::DataError& e) {
        rt.log().error(e.what());
    }
    // Stored after a failure as well, so a bad file is reported once and not read again on each
    // call. The runtime's share also keeps the returned reference valid after the local pointer is
    // gone.
    rt.setService<AdsDef>(d);
    return *d;
}

// Can be called repeatedly: once a network is installed, later calls leave it and its settings
// alone.
void installAds(pr::Runtime& rt) {
    if (rt.service<pr::ads::MobileAds>()) return;
    pr::ads::MobileAds::install(rt, adsDefOf(rt).network);
}

void addAdsController(pr::Scene& s) {
    pr::Runtime& rt = s.runtime();
    // Comes before the controller is created, so the network service is already there when the
    // controller starts to use it.
    installAds(rt);
    const AdsDef& d = adsDefOf(rt);
    auto& c = s.createObject("AdsController").addComponent<AdsController>();
    c.androidInterstitial = d.interstitialUnit;
    c.androidBanner = d.bannerUnit;
    c.androidRewarded = d.rewardedUnit;
    c.testDeviceGlobal = d.testDeviceGlobal;
    c.testDeviceRequest = d.testDeviceRequest;
}

}  // namespace content
