#pragma once
// Every track's pictures for the menu, made from its own data: the road seen from above in the track's
// colours (grass, road, kerbs, centre line, start line) with its trees — a thumbnail and a larger, darker
// background for behind the track page. A new track file gets its pictures with no extra work.

#include <string>
#include <vector>

#include "content/track.h"
#include "platform/core/core.h"

namespace content::menu {

/// An RGBA picture, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

/// The sprite names of a track's pictures.
std::string thumbnailName(const TrackDef& def);
std::string backgroundName(const TrackDef& def);

/// Draws the track from above into a picture of this size (`dim` < 1 darkens it, for backgrounds).
Picture drawTrackPicture(const TrackDef& def, int width, int height, float dim = 1.0f);

/// Registers the thumbnail of every track with the runtime's sprites (once per runtime and track).
void registerTrackPictures(pr::Runtime& rt, const std::vector<TrackDef>& tracks);
/// Registers a track's large background (1280 × 720, once per runtime): drawn when the track first
/// shows on the track page, so the menu's start does not wait for every track's.
void registerTrackBackground(pr::Runtime& rt, const TrackDef& def);

/// The sprite name of championship i's cup, and its metal.
std::string cupName(int championship);
pr::Vec3 cupColour(int championship);
/// The cups of `championships` championships (each in its own metal) and the adverts' pictures
/// "Promo_Cup" and "Promo_Car" (once per runtime).
void registerPromoPictures(pr::Runtime& rt, int championships);

/// The menu's own pictures: the backdrop gradient and the coin.
void registerMenuPictures(pr::Runtime& rt);

}  // namespace content::menu
