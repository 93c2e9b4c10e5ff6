#pragma once
// The advert settings of data/ads.json: the unit identifiers and test devices the ads controller uses,
// and how the house-ads network behaves and what it promotes.

#include <filesystem>
#include <string>

#include "platform/ads/ads.h"
#include "platform/core/core.h"

namespace content {

/// The file's contents, with defaults for whatever it leaves out.
struct AdsDef {
    std::string interstitialUnit = "house-interstitial-1";
    std::string bannerUnit = "house-banner-1";
    std::string rewardedUnit = "house-rewarded-1";
    std::string testDeviceGlobal = "3F1D8E0C5B2A49D7A6E8C0B1D2F3A4B5";
    std::string testDeviceRequest = "9C8B7A6F5E4D3C2B1A0F9E8D7C6B5A49";
    pr::ads::NetworkSettings network;
};

/// Reads an ads file; throws pr::DataError naming the file, the field and the problem.
AdsDef readAdsDef(const std::filesystem::path& path);
/// The runtime's advert settings, read once from the data folder (a bad file is reported and the
/// defaults are used).
const AdsDef& adsDefOf(pr::Runtime& rt);
/// Installs the house-ads network with the data folder's settings (before anything asks for adverts).
void installAds(pr::Runtime& rt);
/// Adds the ads controller ("AdsController", kept across scene loads; a second one removes itself).
void addAdsController(pr::Scene& scene);

}  // namespace content
