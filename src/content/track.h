#pragma once
// Tracks from data: the designer's track files (data/tracks/*.json, described in docs/tracks.md) and the
// builder that makes a track scene from one.
//
// Places along a track are given in centre-line coordinates: u = i + f is the fraction f of the way from
// control point i to control point i + 1 (0 ≤ u < number of points; the line is closed). The route starts
// at control point 0, where the start line is, and runs in the order of the points.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"
#include "vehicle/surfaces.h"

namespace content {

/// A control point of the centre line: position (y is the road's height) and road width there.
struct TrackPoint {
    pr::Vec3 position{0.0f};
    float width = 0.0f;  ///< 0: the track's roadWidth
};

/// A stretch of the centre line, from u = from to u = to in driving order (wrapping past the start when
/// from > to).
struct TrackStretch {
    float from = 0.0f;
    float to = 0.0f;
};

/// A wall along one edge (or both) of a stretch.
struct TrackWall {
    TrackStretch range;
    int side = 0;  ///< −1 left, +1 right, 0 both edges
    float height = 0.25f;
    float offset = 0.0f;  ///< grass between the kerb and the wall
};

/// A stretch of road with another surface tag (its grip comes from the track's surface table).
struct TrackSurface {
    TrackStretch range;
    std::string tag;
    pr::Vec3 color{0.55f, 0.42f, 0.3f};
};

/// A kicker ramp across the road: rises from the road at u = at to `height` over `length` units, then
/// runs back down to the road over `landing` units (the landing slope; 0: a sheer lip).
struct TrackRamp {
    float at = 0.0f;
    float length = 1.0f;
    float height = 0.15f;
    float landing = 2.0f;
};

/// An AI trigger volume across the road at u = at, with its per-car lists (car n at index n − 1).
struct TrackTriggerAI {
    float at = 0.0f;
    float length = 1.0f;
    std::vector<bool> allowRandomValue;
    std::vector<float> targets;
    std::vector<int> successRate;
};

/// A respawn zone: a box in world space.
struct TrackZone {
    pr::Vec3 center{0.0f};
    pr::Vec3 size{1.0f};
};

/// Colours of the track.
struct TrackLook {
    pr::Vec3 road{0.36f, 0.37f, 0.41f};
    pr::Vec3 kerb{0.9f, 0.16f, 0.14f};
    pr::Vec3 line{0.97f, 0.97f, 0.95f};
    pr::Vec3 grass{0.42f, 0.74f, 0.32f};
    pr::Vec3 sky{0.55f, 0.78f, 0.98f};
    pr::Vec3 wall{0.96f, 0.96f, 0.98f};
};

/// A prop placed by the designer beside the road (data/scenery/<track file>.json, docs/tracks.md).
struct PlacedProp {
    std::string kind;     ///< "grandstand", "tyreWall", "banner", "building", "bridge" or "pond"
    float at = 0.0f;      ///< centre-line coordinate u of its middle
    int side = 1;         ///< −1 left of the road, +1 right (a bridge spans it)
    float distance = 0.0f;  ///< beyond the run-off (added to the least distance every prop keeps)
    float length = 4.0f;  ///< along the road
    float size = 1.0f;    ///< a scale on the kind's own size
};

/// The designer's scenery of a track beyond its theme's scattered props.
struct TrackPlacedScenery {
    std::string file;                ///< where it was read from (empty: the track has none)
    float cloudCover = 0.4f;         ///< the sky's clouds, 0 clear … 1 overcast
    std::vector<PlacedProp> props;
};

/// A row of a track's default time-trial leaderboard.
struct TrackLeaderRow {
    std::string name;  ///< up to five characters, no comma
    int timeMs = 0;    ///< the lap-race time in milliseconds
};

/// How the main menu's track table shows the track.
struct TrackMenuData {
    bool unlockedFromStart = true;              ///< false: opened by a championship or the reward
    std::vector<TrackLeaderRow> leaderboard;    ///< written on the game's first start
    pr::Vec2 backgroundScale{1.0f, 1.0f};       ///< x and y scale of the background picture
};

/// One track as the designer describes it.
struct TrackDef {
    std::string file;         ///< where it was read from
    std::string displayName;  ///< shown in the track table
    std::string sceneName;    ///< the scene's name (stored keys use it)
    float roadWidth = 2.0f;
    std::vector<TrackPoint> points;
    std::vector<TrackWall> walls;
    std::vector<TrackSurface> surfaces;
    grip_Datas surfaceTable;  ///< the "Surface_Manager" table; record 0 is the road's own surface
    std::vector<TrackRamp> ramps;
    std::vector<TrackTriggerAI> triggersAI;
    std::vector<TrackZone> respawnZones;
    TrackLook look;
    float checkpointSpacing = 2.5f;  ///< route distance between checkpoints
    int trees = 40;
    int scenerySeed = 1;
    TrackMenuData menu;
    /// The scenery's theme: which props stand round the track ("meadow", "harbour" or "hilltop").
    std::string sceneryTheme = "meadow";
    /// How many of the theme's props (fences, containers, rocks, …) are placed.
    int props = 20;
    /// Grandstands, tyre walls, banners, buildings, bridges and ponds placed along the road.
    TrackPlacedScenery placed;

    /// Width of the road at u (control-point widths interpolated).
    float widthAt(float u) const;
    /// The tag of the road's own surface (record 0 of the surface table, "Asphalt" without one).
    std::string roadTag() const;
};

/// Gives every camera of its scene the track's sky as its clear colour and the sky dome (the colour is
/// its horizon), before the first frame (the race adds its cameras to the track scene; inactive ones,
/// such as player 2's, included).
class TrackSky : public pr::Component {
  public:
    pr::Vec3 sky{0.55f, 0.78f, 0.98f};
    void onStart() override;
};

/// Reads one track file; throws pr::DataError naming the file, the field and the problem.
TrackDef readTrackDef(const std::filesystem::path& file);
/// Reads a track from the text of a file named `file` (for messages); throws as readTrackDef.
TrackDef parseTrackDef(std::string_view text, const std::string& file);

/// Reads a track's placed scenery file into `def.placed`; throws pr::DataError naming the file, the field
/// and the problem (a prop's `at` must lie on the track's centre line).
void readPlacedScenery(const std::filesystem::path& file, TrackDef& def);
/// The same from the text of a file named `file`.
void parsePlacedScenery(std::string_view text, const std::string& file, TrackDef& def);

/// Reads every *.json in `folder` in file-name order, each with its placed scenery from the folder
/// "scenery" beside `folder` (the same file name), when there is one: a scenery file that cannot be read
/// is reported and the track keeps only its theme's props. A file that cannot be read, or whose scene name an
/// earlier file already has, is reported through `log.error` and left out.
std::vector<TrackDef> loadTrackDefs(const std::filesystem::path& folder, pr::Log& log);

/// Grid slots of a track (the race has eight).
inline constexpr int kTrackGridSlots = 8;

/// Builds the track into `scene`: road, walls, ground, scenery, the route "Track_Path", checkpoints,
/// "Start_Position_01".."08", the path targets "P<n>_Target" / "P<n>_Target_Part2" for every grid slot,
/// "Surface_Manager", "RespawnOrderList", the AI triggers, the respawn zones and the start-line trigger
/// "StartLine_lapCounter" (tag "TriggerStart", for the race's lap counter). The heavy work is queued as
/// load steps (Scene::addLoadStep), so the objects exist once the scene's steps have run; `def` must
/// outlive them. Work that needs the track's objects goes in a later step.
void buildTrack(pr::Scene& scene, const TrackDef& def);
/// The world's edge round the ground between lo and hi (x and z) with its top at groundY: a barrier
/// in the scenery theme of `def` whose colliders ("Wall", well above what a car can jump) no car gets
/// past, and with `respawnStrip` a strip of respawn zone in front of it.
void buildWorldEdge(pr::Scene& scene, const TrackDef& def, float groundY, const pr::Vec3& lo, const pr::Vec3& hi,
                    bool respawnStrip);

/// Adds path targets "P<n>_Target" with "P<n>_Target_Part2" for slots first..last (for races with more
/// cars than grid slots: the benchmarks).
void addPathTargets(pr::Scene& scene, int first, int last);

/// The route length of a track (what its "Track_Path" measures).
float routeLength(const TrackDef& def);
/// The route distance of a kicker ramp's lip, where cars take off (may exceed the route length).
float rampLipDistance(const TrackDef& def, const TrackRamp& ramp);

}  // namespace content
