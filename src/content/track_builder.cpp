// The track builder: geometry pieces (track_geometry.cpp) become scene objects, then the route, the
// markers, the managers and the trigger volumes the race code looks up.
//
// Objects (layers: road, banks and ground on Ground, walls on Wall, every marker and trigger on Trigger):
//   Road_<n>               road pieces, MeshCollider, tagged with their surface ("Asphalt", "Dirt", ...)
//   Ramp_<n>               kicker ramps, tagged as the road
//   Banks, Ground          grass ("Grass")
//   Wall_<n>_<L|R>         walls ("Wall")
//   Markings, Scenery, Sun looks only; Track_Sky gives the scene's cameras the sky colour
//   Track_Path             PathCircuit + WaypointCircuit (the route from the centre line)
//   Checkpoints/<0..k-1>   tag "Checkpoint", in driving order from the start line
//   Start_Position_01..08  the grid, two by four behind the start line
//   P<n>_Target/P<n>_Target_Part2   path target and AI target per grid slot
//   Surface_Manager, RespawnOrderList
//   TriggerAI_<n>, RespawnZone_<n>, RespawnZone_Below, StartLine_lapCounter ("TriggerStart")
//   RespawnZone_Wall_<n>_<L|R>_<k>  out of bounds: a strip behind each wall
//   Boundary, Boundary_<0..3>       the world's edge ("Wall"), RespawnZone_Edge_<0..3> in front of it
#include <algorithm>
#include <cmath>
#include <memory>

#include "ai/car_path_follow.h"
#include "ai/triggers_ai.h"
#include "ai/waypoint_circuit.h"
#include "content/car_templates.h"
#include "content/track.h"
#include "content/track_geometry.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"
#include "platform/render/surfaces.h"
#include "vehicle/respawn.h"
#include "vehicle/surfaces.h"

namespace content {
namespace {

using pr::Vec3;
using pr::Vec4;
using trackgeo::CentreLine;
using trackgeo::Piece;

/// Walls are smooth: a car that runs into one at an angle slides along it instead of sticking (a car
/// held against a wall cannot turn, and its driver takes seconds to back away).
constexpr float kWallFriction = 0.1f;

pr::GameObject& object(pr::Scene& s, const std::string& name, const std::string& tag, int layer,
                       pr::Transform* parent = nullptr) {
    pr::GameObject& o = s.createObject(name, parent);
    o.setTag(tag);
    o.setLayer(layer);
    return o;
}

pr::MeshRenderer& draw(pr::GameObject& o, const Piece& piece, float depthOffset = 0.0f) {
    auto& r = o.addComponent<pr::MeshRenderer>();
    r.mesh = piece.mesh;
    r.material = pr::Material::make(Vec4(1.0f));
    r.material->depthOffset = depthOffset;
    r.stationary = true;  // the track's pieces never move: their shadows are kept between frames
    return r;
}

pr::MeshRenderer& solid(pr::GameObject& o, const Piece& piece) {
    if (piece.collision) o.addComponent<pr::MeshCollider>().setMesh(piece.collision);
    return draw(o, piece);
}

/// The pattern a surface of this tag and colour gets: the tag where it names one, else the colour
/// decides (pale ground is snow, sandy ground sand, the rest grass).
pr::SurfacePattern patternOf(const std::string& tag, const Vec3& color) {
    if (tag == "Asphalt") return pr::SurfacePattern::Asphalt;
    if (tag == "Dirt") return pr::SurfacePattern::Dirt;
    if (tag == "Sand") return pr::SurfacePattern::Sand;
    if (tag == "Ice") return pr::SurfacePattern::Ice;
    if (tag == "Snow") return pr::SurfacePattern::Snow;
    const float lum = 0.3f * color.r + 0.59f * color.g + 0.11f * color.b;
    if (lum > 0.8f) return pr::SurfacePattern::Snow;
    if (color.r > color.g * 1.05f) return pr::SurfacePattern::Sand;
    return pr::SurfacePattern::Grass;
}

/// Whether anything will draw the scene: the detail pictures are made only then (a headless race or a
/// test without a renderer never shows them, and making them is a good part of a track's build). A
/// renderer is installed before the first scene is built.
bool drawn(const pr::Component& c) {
    return c.runtime().system<pr::Renderer>() != nullptr;
}

/// Gives a renderer's material the procedural detail of its surface: along the road's own texture
/// coordinates for road pieces, over the world's x and z for the ground. Returns the picture, for
/// another renderer of the same surface to share (`made`: that picture instead of a new one).
std::shared_ptr<pr::Texture> addSurfaceDetail(pr::MeshRenderer& r, pr::SurfacePattern pattern, const Vec3& color,
                                              uint32_t seed, bool road, std::shared_ptr<pr::Texture> made = nullptr) {
    if (made)
        r.material->detail = std::move(made);
    else if (drawn(r))
        r.material->detail = pr::surfaceDetail(pattern, color, seed, 256);
    r.material->detailInWorld = !road;
    r.material->detailScale = road ? 1.0f : 0.125f;  // ground: one picture per 8 units
    r.castsShadows = false;                          // road and ground receive shadows only
    return r.material->detail;
}

pr::GameObject& triggerBox(pr::Scene& s, const std::string& name, const std::string& tag, const Vec3& centre,
                           const pr::Quat& rotation, const Vec3& size) {
    pr::GameObject& o = object(s, name, tag, layers::Trigger);
    o.transform().setPositionAndRotation(centre, rotation);
    auto& box = o.addComponent<pr::BoxCollider>();
    box.setTrigger(true);
    box.setSize(size);
    return o;
}

pr::Quat along(const trackgeo::Sample& s) {
    return pr::lookRotation(s.forward);
}
pr::Quat alongFlat(const trackgeo::Sample& s) {
    return pr::lookRotation(Vec3(s.forward.x, 0.0f, s.forward.z));
}

/// Road pieces: consecutive segments of the line with the same surface become one piece.
void buildRoad(pr::Scene& scene, const TrackDef& def, const CentreLine& line) {
    const auto& s = line.samples();
    const size_t n = s.size();
    const float L = line.length();
    std::vector<std::pair<float, float>> spans;
    for (const TrackSurface& surf : def.surfaces)
        spans.push_back(line.span(surf.range));
    // Which surface each segment lies on (-1: the road's own); later stretches win.
    std::vector<int> onSurface(n, -1);
    for (size_t j = 0; j < n; ++j) {
        const float mid = s[j].d + 0.5f * ((j + 1 < n ? s[j + 1].d : L) - s[j].d);
        for (size_t k = 0; k < spans.size(); ++k)
            if ((mid >= spans[k].first && mid < spans[k].second) ||
                (mid + L >= spans[k].first && mid + L < spans[k].second))
                onSurface[j] = int(k);
    }
    // Start at a change of surface so that no piece is split at the start line.
    size_t start = 0;
    for (size_t j = 0; j < n; ++j)
        if (onSurface[j] != onSurface[(j + n - 1) % n]) {
            start = j;
            break;
        }
    int count = 0;
    for (size_t k = 0; k < n;) {
        const size_t j0 = (start + k) % n;
        const int surface = onSurface[j0];
        size_t len = 0;
        while (k + len < n && onSurface[(start + k + len) % n] == surface)
            ++len;
        const float d0 = s[j0].d + (start + k >= n ? L : 0.0f);
        float d1 = d0;
        for (size_t q = 0; q < len; ++q) {
            const size_t j = (start + k + q) % n;
            d1 += (j + 1 < n ? s[j + 1].d : L) - s[j].d;
        }
        const bool road = surface < 0;
        const std::string tag = road ? def.roadTag() : def.surfaces[size_t(surface)].tag;
        const Vec3 color = road ? def.look.road : def.surfaces[size_t(surface)].color;
        Piece piece(true);
        trackgeo::addRoad(piece, line, d0, d1, Vec4(color, 1.0f));
        pr::MeshRenderer& r =
            solid(object(scene, std::string("Road_") + std::to_string(count++), tag, layers::Ground), piece);
        // The road's own surface reads as asphalt unless its tag names another pattern.
        const pr::SurfacePattern pattern =
            road && tag != "Dirt" && tag != "Sand" && tag != "Ice" ? pr::SurfacePattern::Asphalt : patternOf(tag, color);
        addSurfaceDetail(r, pattern, color, uint32_t(def.scenerySeed) + uint32_t(count), true);
        k += len;
    }
}

void buildMarkers(pr::Scene& scene, const TrackDef& def, const CentreLine& line) {
    // The route.
    pr::GameObject& path = object(scene, "Track_Path", "Untagged", layers::Trigger);
    path.addComponent<PathCircuit>();
    auto& circuit = path.addComponent<WaypointCircuit>();
    circuit.route.setWaypoints(line.positions());
    for (const trackgeo::Sample& sample : line.samples()) circuit.halfWidths.push_back(0.5f * sample.width);

    // Checkpoints, evenly spaced from the start line, never further apart than the spacing asked for.
    pr::GameObject& group = object(scene, "Checkpoints", "Untagged", layers::Trigger);
    const int count = std::max(1, int(std::ceil(line.length() / def.checkpointSpacing)));
    const float spacing = line.length() / float(count);
    for (int i = 0; i < count; ++i) {
        const trackgeo::Sample s = line.at(float(i) * spacing);
        pr::GameObject& cp =
            object(scene, std::to_string(i), "Checkpoint", layers::Trigger, &group.transform());
        cp.transform().setPositionAndRotation(s.p + Vec3(0.0f, 0.02f, 0.0f), along(s));
    }

    // The grid and the path targets.
    for (int slot = 1; slot <= kTrackGridSlots; ++slot) {
        float d = 0.0f, x = 0.0f;
        trackgeo::gridPlace(line, slot, d, x);
        const trackgeo::Sample s = line.at(d);
        pr::GameObject& marker = object(scene, std::string("Start_Position_0") + std::to_string(slot),
                                        "Untagged", layers::Trigger);
        marker.transform().setPositionAndRotation(s.p + s.right * x + Vec3(0.0f, 0.1f, 0.0f), along(s));
    }
    addPathTargets(scene, 1, kTrackGridSlots);

    pr::GameObject& sm = object(scene, "Surface_Manager", "Untagged", layers::Trigger);
    sm.addComponent<SurfaceManager>().grip = def.surfaceTable;
    object(scene, "RespawnOrderList", "Untagged", layers::Trigger).addComponent<respawnOrder>();
}

/// How far the start line reaches to one side (−1 left, +1 right) of the centre line: over the road, the
/// kerbs and the run-off, into a wall that stands beside the line, else to the edge of the ground or
/// half-way to another part of the road, whichever comes first.
float startLineReach(const TrackDef& def, const CentreLine& line, int side, const Vec3& lo, const Vec3& hi) {
    const trackgeo::Sample s = line.at(0.0f);
    const float half = 0.5f * s.width, edge = half + trackgeo::kKerbWidth;
    for (const TrackWall& w : def.walls) {
        if (w.side != 0 && w.side != side) continue;
        const auto [d0, d1] = line.span(w.range);
        if (d0 <= 0.0f || d1 >= line.length()) return edge + 0.02f + w.offset + 0.06f;  // half into the wall
    }
    constexpr float kStep = 0.25f;
    float reach = edge;
    for (;;) {
        const float next = reach + kStep;
        const Vec3 p = s.p + s.right * (float(side) * next);
        if (p.x < lo.x || p.x > hi.x || p.z < lo.z || p.z > hi.z) break;
        // Nearer to another stretch of road than to this one: that stretch's run-off begins here.
        if (line.clearance(p) < next - half - 0.3f) break;
        reach = next;
    }
    return reach;
}

void buildTriggers(pr::Scene& scene, const TrackDef& def, const CentreLine& line, const Vec3& lo,
                   const Vec3& hi, float groundY) {
    const float edge = 2.0f * trackgeo::kKerbWidth;
    for (size_t i = 0; i < def.triggersAI.size(); ++i) {
        const TrackTriggerAI& t = def.triggersAI[i];
        const trackgeo::Sample s = line.at(line.distanceOf(t.at) + 0.5f * t.length);
        pr::GameObject& o = triggerBox(scene, std::string("TriggerAI_") + std::to_string(i), "TriggerAI",
                                       s.p + Vec3(0.0f, 0.5f, 0.0f), alongFlat(s),
                                       Vec3(s.width + edge + 1.0f, 1.2f, t.length));
        auto& ai = o.addComponent<TriggersAI>();
        ai.l_allowRandomValue = t.allowRandomValue;
        ai.l_targetsValues = t.targets;
        ai.successRate_BestTargetPos = t.successRate;
    }
    for (size_t i = 0; i < def.respawnZones.size(); ++i) {
        const TrackZone& z = def.respawnZones[i];
        pr::GameObject& o = triggerBox(scene, std::string("RespawnZone_") + std::to_string(i), "RespawnZone",
                                       z.center, pr::kQuatIdentity, z.size);
        // A zone that reaches down to the ground shows as water there.
        const float top = z.center.y + 0.5f * z.size.y, bottom = z.center.y - 0.5f * z.size.y;
        if (bottom <= groundY && top >= groundY) {
            Piece water;
            pr::addPlane(*water.mesh, Vec3(0.0f, groundY + 0.006f - z.center.y, 0.0f),
                         pr::Vec2(z.size.x, z.size.z), Vec4(0.2f, 0.5f, 0.85f, 1.0f), 4);
            pr::MeshRenderer& r = draw(o, water, 1.0f);
            r.material->water = true;
            r.castsShadows = false;
        }
    }
    // Whatever falls off the world comes back.
    triggerBox(scene, "RespawnZone_Below", "RespawnZone",
               Vec3((lo.x + hi.x) * 0.5f, groundY - 4.0f, (lo.z + hi.z) * 0.5f), pr::kQuatIdentity,
               Vec3(hi.x - lo.x + 200.0f, 2.0f, hi.z - lo.z + 200.0f));
    // The start line, where the lap counter sits: across everything a car can drive on there, so that
    // no car passes it uncounted, from the ground (the run-off may lie below the road) to above the cars.
    const trackgeo::Sample s = line.at(0.0f);
    const float left = startLineReach(def, line, -1, lo, hi), right = startLineReach(def, line, 1, lo, hi);
    const float bottom = std::min(groundY, s.p.y) - 0.1f, top = s.p.y + 0.95f;
    triggerBox(scene, "StartLine_lapCounter", "TriggerStart",
               s.p + s.right * (0.5f * (right - left)) + Vec3(0.0f, 0.5f * (bottom + top) - s.p.y, 0.0f),
               alongFlat(s), Vec3(left + right, top - bottom, 0.3f));
}

/// The world's edge: a barrier round the ground, drawn in the track's theme (addBoundary), whose
/// colliders stand well above what a car can jump, and in front of it a strip of respawn zone, so a
/// car that reaches the edge, far from any road, comes straight back to the route (with `respawnStrip`).
void buildBoundary(pr::Scene& scene, const TrackDef& def, float groundY, const Vec3& lo, const Vec3& hi,
                   bool respawnStrip = true) {
    constexpr float kThick = 0.5f, kHeight = 0.6f, kStrip = 0.8f;
    pr::GameObject& edge = object(scene, "Boundary", "Wall", layers::Wall);
    Piece look;
    trackgeo::addBoundary(look, def, groundY, lo, hi);
    draw(edge, look).scenery = true;  // posts and rocks thin out far off and at the lower levels; the edge stays whole
    const Vec3 mid = 0.5f * (lo + hi), size = hi - lo;
    struct Side {
        Vec3 centre, along;
        float length;
        Vec3 inward;
    } sides[4] = {{Vec3(mid.x, 0.0f, lo.z), Vec3(1, 0, 0), size.x, Vec3(0, 0, 1)},
                  {Vec3(mid.x, 0.0f, hi.z), Vec3(1, 0, 0), size.x, Vec3(0, 0, -1)},
                  {Vec3(lo.x, 0.0f, mid.z), Vec3(0, 0, 1), size.z, Vec3(1, 0, 0)},
                  {Vec3(hi.x, 0.0f, mid.z), Vec3(0, 0, 1), size.z, Vec3(-1, 0, 0)}};
    for (int i = 0; i < 4; ++i) {
        const Side& sd = sides[i];
        const pr::Quat turn = pr::lookRotation(sd.along);
        pr::GameObject& wall = object(scene, "Boundary_" + std::to_string(i), "Wall", layers::Wall, &edge.transform());
        wall.transform().setPositionAndRotation(sd.centre + Vec3(0.0f, groundY + 0.5f * kHeight - 0.5f, 0.0f), turn);
        auto& box = wall.addComponent<pr::BoxCollider>();
        box.setSize(Vec3(kThick, kHeight + 1.0f, sd.length + kThick));
        box.setFriction(kWallFriction);
        if (!respawnStrip) continue;
        triggerBox(scene, "RespawnZone_Edge_" + std::to_string(i), "RespawnZone",
                   sd.centre + sd.inward * (0.5f * kThick + 0.5f * kStrip) + Vec3(0.0f, groundY + 0.4f, 0.0f), turn,
                   Vec3(kStrip, 1.2f, sd.length));
    }
}

/// Respawn zones in a strip behind a wall: a car that finds its way round the end of a wall cannot reach
/// the road from there, and would drive up and down behind it.
void outOfBounds(pr::Scene& scene, const CentreLine& line, float d0, float d1, int side, float offset,
                 const std::string& wallName) {
    constexpr float kStep = 2.0f, kWidth = 2.0f;
    const float behind = trackgeo::kKerbWidth + 0.02f + offset + 0.12f + 0.3f + 0.5f * kWidth;
    int k = 0;
    for (float d = d0; d < d1; d += kStep) {
        const float len = std::min(kStep, d1 - d);
        const trackgeo::Sample s = line.at(d + 0.5f * len);
        const Vec3 centre =
            s.p + s.right * (float(side) * (0.5f * s.width + behind)) + Vec3(0.0f, 0.3f, 0.0f);
        if (line.clearance(centre) < 0.5f * kWidth + 0.5f) continue;  // another part of the road is there
        triggerBox(scene, "RespawnZone_" + wallName + "_" + std::to_string(k++), "RespawnZone", centre,
                   alongFlat(s), Vec3(kWidth, 1.0f, len + 0.1f));
    }
}

}  // namespace

void addPathTargets(pr::Scene& scene, int first, int last) {
    pr::GameObject* start = scene.findAnyObject("Start_Position_01");
    for (int n = first; n <= last; ++n) {
        const std::string name = pathTargetName(n);
        pr::GameObject& target = object(scene, name, "Untagged", layers::Trigger);
        if (start)
            target.transform().setPositionAndRotation(start->transform().position(),
                                                      start->transform().rotation());
        object(scene, pathTargetName(n, true), "Untagged", layers::Trigger, &target.transform());
    }
}

float routeLength(const TrackDef& def) {
    return CentreLine(def).length();
}

float rampLipDistance(const TrackDef& def, const TrackRamp& ramp) {
    return CentreLine(def).distanceOf(ramp.at) + ramp.length;
}

void TrackSky::onStart() {
    for (const auto& o : gameObject().scene().objects())
        if (auto* camera = o->getComponent<pr::Camera>()) {
            camera->clearColor = Vec4(sky, 1.0f);
            camera->skyDome = true;
        }
}

void buildTrack(pr::Scene& scene, const TrackDef& def) {
    // The work is cut into load steps, so a background load spreads the mesh generation and the
    // collision meshes over frames; the steps share the centre line and the bounds.
    struct Shared {
        explicit Shared(const TrackDef& d) : line(d) {}
        CentreLine line;
        float groundY = 0.0f;
        Vec3 lo{1.0e30f}, hi{-1.0e30f};
    };
    auto sh = std::make_shared<Shared>(def);
    sh->groundY = sh->line.lowest() - 0.02f;
    for (const auto& s : sh->line.samples()) {
        sh->lo = glm::min(sh->lo, s.p);
        sh->hi = glm::max(sh->hi, s.p);
    }
    sh->lo -= Vec3(18.0f, 0.0f, 18.0f);
    sh->hi += Vec3(18.0f, 0.0f, 18.0f);
    const TrackDef* d = &def;  // the track definitions outlive every scene built from them

    scene.addLoadStep([sh, d](pr::Scene& scene) { buildRoad(scene, *d, sh->line); });
    scene.addLoadStep([sh, d](pr::Scene& scene) {
        Piece markings;
        trackgeo::addRoadMarkings(markings, sh->line, d->look);
        pr::MeshRenderer& r = draw(object(scene, "Markings", "Untagged", layers::IgnoreRaycast), markings, 1.0f);
        if (drawn(r)) r.material->detail = pr::surfaceDetail(pr::SurfacePattern::Kerb, d->look.kerb, 3u, 128);
        r.material->detailInWorld = true;
        r.material->detailScale = 0.5f;
        r.castsShadows = false;
    });
    scene.addLoadStep([sh, d](pr::Scene& scene) {
        const Vec4 grass(d->look.grass, 1.0f);
        Piece banks(true);
        const pr::SurfacePattern groundPattern = patternOf("Grass", d->look.grass);
        // The banks a shade darker than the ground: greener on grass, bluer on snow.
        const Vec4 bankShade = groundPattern == pr::SurfacePattern::Snow ? Vec4(0.9f, 0.93f, 0.97f, 1.0f)
                                                                         : Vec4(0.92f, 0.96f, 0.92f, 1.0f);
        trackgeo::addBanks(banks, sh->line, sh->groundY, grass * bankShade);
        // The banks and the ground are one surface: one picture (made once, uploaded once).
        const std::shared_ptr<pr::Texture> groundDetail =
            addSurfaceDetail(solid(object(scene, "Banks", "Grass", layers::Ground), banks), groundPattern,
                             d->look.grass, uint32_t(d->scenerySeed), false);
        pr::GameObject& ground = object(scene, "Ground", "Grass", layers::Ground);
        const Vec3 size(sh->hi.x - sh->lo.x, 1.0f, sh->hi.z - sh->lo.z);
        ground.transform().setPosition(
            Vec3((sh->lo.x + sh->hi.x) * 0.5f, sh->groundY - 0.5f, (sh->lo.z + sh->hi.z) * 0.5f));
        ground.addComponent<pr::BoxCollider>().setSize(size);
        Piece plane;
        pr::addPlane(*plane.mesh, Vec3(0.0f, 0.5f, 0.0f), pr::Vec2(size.x, size.z), grass, 16);
        addSurfaceDetail(draw(ground, plane), groundPattern, d->look.grass, uint32_t(d->scenerySeed), false,
                         groundDetail);
    });
    // The edge of the world stands where the scenery ends (the harbour's quay), inside the ground.
    scene.addLoadStep([sh, d](pr::Scene& scene) {
        buildBoundary(scene, *d, sh->groundY, sh->lo + Vec3(4.0f, 0.0f, 4.0f), sh->hi - Vec3(4.0f, 0.0f, 4.0f));
    });
    for (size_t i = 0; i < def.walls.size(); ++i)
        scene.addLoadStep([sh, d, i](pr::Scene& scene) {
            const TrackWall& w = d->walls[i];
            const auto [d0, d1] = sh->line.span(w.range);
            for (int side : {-1, 1}) {
                if (w.side != 0 && w.side != side) continue;
                Piece piece(true);
                trackgeo::addWall(piece, sh->line, d0, d1, side, w.height, w.offset, d->look);
                pr::GameObject& wall =
                    object(scene, std::string("Wall_") + std::to_string(i) + (side < 0 ? "_L" : "_R"),
                           "Wall", layers::Wall);
                solid(wall, piece);
                wall.getComponent<pr::MeshCollider>()->setFriction(kWallFriction);
                outOfBounds(scene, sh->line, d0, d1, side, w.offset, wall.name());
            }
        });
    scene.addLoadStep([sh, d](pr::Scene& scene) {
        for (size_t i = 0; i < d->ramps.size(); ++i) {
            Piece piece(true);
            trackgeo::addRamp(piece, sh->line, sh->line.distanceOf(d->ramps[i].at), d->ramps[i].length,
                              d->ramps[i].height, d->ramps[i].landing);
            solid(object(scene, std::string("Ramp_") + std::to_string(i), d->roadTag(), layers::Ground),
                  piece);
        }
    });
    scene.addLoadStep([sh, d](pr::Scene& scene) {
        Piece scenery;
        trackgeo::addScenery(scenery, sh->line, *d, sh->groundY, sh->lo + Vec3(4.0f, 0.0f, 4.0f),
                             sh->hi - Vec3(4.0f, 0.0f, 4.0f));
        trackgeo::addThemeProps(scenery, sh->line, *d, sh->groundY, sh->lo + Vec3(4.0f, 0.0f, 4.0f),
                                sh->hi - Vec3(4.0f, 0.0f, 4.0f));
        Piece water, placed;
        trackgeo::addPlacedProps(placed, water, sh->line, *d, sh->groundY, sh->lo + Vec3(4.0f, 0.0f, 4.0f),
                                 sh->hi - Vec3(4.0f, 0.0f, 4.0f));
        trackgeo::addWater(water, *d, sh->groundY, sh->lo + Vec3(4.0f, 0.0f, 4.0f), sh->hi - Vec3(4.0f, 0.0f, 4.0f));
        if (!water.mesh->positions.empty()) {
            pr::MeshRenderer& r = draw(object(scene, "Water", "Untagged", layers::IgnoreRaycast), water, 0.5f);
            r.material->water = true;
            r.castsShadows = false;
        }
        // The designer's placed props: a mesh of their own (the theme's scattered props keep the gantry
        // first in theirs); they thin out at the lower levels as the rest of the scenery does, the first
        // props of the file first, but not far off: a grandstand is still large there.
        if (!placed.mesh->positions.empty()) {
            pr::MeshRenderer& r = draw(object(scene, "Scenery_Placed", "Untagged", layers::IgnoreRaycast), placed);
            r.scenery = true;
            r.sceneryThinsFar = false;
        }
        pr::GameObject& sceneryObject = object(scene, "Scenery", "Untagged", layers::IgnoreRaycast);
        draw(sceneryObject, scenery);
        // Trees and props thin out at the lower quality levels (the gantry comes first and stays).
        if (auto* r = sceneryObject.getComponent<pr::MeshRenderer>()) r->scenery = true;
    });
    scene.addLoadStep([sh, d](pr::Scene& scene) {
        pr::GameObject& sun = object(scene, "Sun", "Untagged", layers::Default);
        sun.transform().setEulerAngles(Vec3(48.0f, 35.0f, 0.0f));
        // A warm afternoon sun: lighting is in linear light, so it takes more strength than before to
        // keep the sunny side bright.
        auto& light = sun.addComponent<pr::DirectionalLight>();
        light.color = Vec3(1.0f, 0.95f, 0.84f);
        light.intensity = 0.95f;
        object(scene, "Track_Sky", "Untagged", layers::Default).addComponent<TrackSky>().sky = d->look.sky;
        pr::RenderSettings& look = pr::renderSettings(scene.runtime());
        look.fogColor = d->look.sky;
        look.fogStart = 60.0f;
        look.fogEnd = 220.0f;
        look.cloudCover = d->placed.cloudCover;
        buildMarkers(scene, *d, sh->line);
    });
    scene.addLoadStep([sh, d](pr::Scene& scene) {
        buildTriggers(scene, *d, sh->line, sh->lo, sh->hi, sh->groundY);
    });
}

void buildWorldEdge(pr::Scene& scene, const TrackDef& def, float groundY, const Vec3& lo, const Vec3& hi,
                    bool respawnStrip) {
    buildBoundary(scene, def, groundY, lo, hi, respawnStrip);
}

}  // namespace content
