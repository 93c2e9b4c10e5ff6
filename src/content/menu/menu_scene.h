#pragma once
// The main menu scene ("Menu", build index 1) and the online lobby's placeholder scene ("ZNK_Lobby").

#include <filesystem>
#include <vector>

#include "content/track.h"
#include "frontend/app_links.h"
#include "platform/core/core.h"

namespace content {

/// Builds the main menu: the pages (menu_pages.h), the track table from `tracks`, the coin display, the
/// rate window, the event system with the menu's back and pad handling.
void buildMenuScene(pr::Scene& scene, const std::vector<TrackDef>& tracks);

/// PLACEHOLDER until the online lobby exists: a page that says so and leads back to the menu.
void buildLobbyPlaceholder(pr::Scene& scene);

/// Reads the store-page addresses (data/store_pages.json: "gamePage", "promotedGamePage"); a missing
/// file keeps the defaults, a bad one is reported through `log.error` and keeps them too.
StorePages loadStorePages(const std::filesystem::path& file, pr::Log& log);

}  // namespace content
