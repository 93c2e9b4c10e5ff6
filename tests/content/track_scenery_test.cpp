// A track's placed scenery: the data files load, a malformed one names the file, the field and the
// problem, and every placed prop keeps clear of the road and its run-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/track.h"
#include "content/track_geometry.h"
#include "content/race_scene.h"

using namespace pr;
namespace fs = std::filesystem;

namespace {

const fs::path kTracks = fs::path(POCKETRACE_DATA_DIR) / "tracks";

/// An oval of four points, 40 by 30, its road 2 wide.
content::TrackDef oval() {
    content::TrackDef d;
    d.file = "oval.json";
    d.sceneName = "Track_Oval";
    d.roadWidth = 2.0f;
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(0, 0, 30), Vec3(40, 0, 30), Vec3(40, 0, 0)})
        d.points.push_back({p, 0.0f});
    return d;
}

}  // namespace

TEST(PlacedScenery, EveryTracksFileLoadsWithProps) {
    Log log;
    std::vector<std::string> errors;
    log.setSink([&](std::string_view l) { errors.emplace_back(l); });
    const std::vector<content::TrackDef> defs = content::loadTrackDefs(kTracks, log);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_FALSE(defs.empty());
    for (const content::TrackDef& d : defs) {
        SCOPED_TRACE(d.file);
        EXPECT_FALSE(d.placed.file.empty());
        EXPECT_GE(d.placed.props.size(), 5u);
    }
}

TEST(PlacedScenery, AMalformedFileNamesTheFileTheFieldAndTheProblem) {
    using nlohmann::json;
    const json good = json::parse(R"({"track": "Track_Oval", "clouds": 0.5,
        "props": [{"kind": "grandstand", "at": 1.5, "side": "left", "length": 6, "distance": 1, "size": 1.2}]})");
    content::TrackDef d = oval();
    content::parsePlacedScenery(good.dump(), "s.json", d);
    ASSERT_EQ(d.placed.props.size(), 1u);
    EXPECT_EQ(d.placed.props[0].kind, "grandstand");
    EXPECT_EQ(d.placed.props[0].side, -1);
    EXPECT_FLOAT_EQ(d.placed.props[0].size, 1.2f);
    EXPECT_FLOAT_EQ(d.placed.cloudCover, 0.5f);

    struct Case {
        std::function<void(json&)> breakIt;
        std::string field;
    };
    const Case cases[] = {
        {[](json& j) { j["track"] = "Track_Other"; }, "track"},
        {[](json& j) { j["clouds"] = 2; }, "clouds"},
        {[](json& j) { j["props"][0]["kind"] = "castle"; }, "props[0].kind"},
        {[](json& j) { j["props"][0].erase("at"); }, "props[0].at"},
        {[](json& j) { j["props"][0]["at"] = 4.5; }, "props[0].at"},  // past the last of four points
        {[](json& j) { j["props"][0]["side"] = "up"; }, "props[0].side"},
        {[](json& j) { j["props"][0]["length"] = 1e9; }, "props[0].length"},
        {[](json& j) { j["props"][0]["colour"] = "red"; }, "props[0].colour"},
        {[](json& j) { j["weather"] = "rain"; }, "weather"},
    };
    for (const Case& c : cases) {
        json j = good;
        c.breakIt(j);
        content::TrackDef t = oval();
        try {
            content::parsePlacedScenery(j.dump(), "s.json", t);
            ADD_FAILURE() << "accepted a broken " << c.field;
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find("s.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
    // Text that is not JSON, or JSON the reader cannot hold (a number beyond a double's range), is
    // refused with the file's name, never let through as another kind of error.
    for (const char* text : {"{\"props\": [", "{\"clouds\": 1e999}", "1111111111111111E1111111111"}) {
        content::TrackDef t = oval();
        try {
            content::parsePlacedScenery(text, "s.json", t);
            ADD_FAILURE() << "accepted " << text;
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find("s.json"), std::string::npos) << e.what();
        }
    }
}

TEST(PlacedScenery, PropsStandClearOfTheRoadAndItsRunOff) {
    content::TrackDef d = oval();
    // Every kind on both sides all round, some asked to stand right at the run-off's edge.
    const char* kinds[] = {"grandstand", "tyreWall", "banner", "building", "pond"};
    for (int i = 0; i < 20; ++i)
        d.placed.props.push_back({kinds[i % 5], 0.2f * float(i), i % 2 ? 1 : -1, 0.0f, 4.0f, 1.0f});
    const content::trackgeo::CentreLine line(d);
    const float groundY = line.lowest() - 0.02f;
    Vec3 lo(1e30f), hi(-1e30f);
    for (const auto& s : line.samples()) {
        lo = glm::min(lo, s.p);
        hi = glm::max(hi, s.p);
    }
    lo -= Vec3(14, 0, 14);
    hi += Vec3(14, 0, 14);
    content::trackgeo::Piece props, water;
    content::trackgeo::addPlacedProps(props, water, line, d, groundY, lo, hi);
    ASSERT_GT(props.mesh->positions.size(), 100u);  // the outside of the oval has room for them
    EXPECT_FALSE(water.mesh->positions.empty());
    for (const Vec3& p : props.mesh->positions) {
        EXPECT_GE(line.clearance(p), 2.3f) << p.x << ", " << p.z;  // the run-off is 2.4 beyond the edge
        EXPECT_GE(p.x, lo.x - 0.5f);
        EXPECT_LE(p.x, hi.x + 0.5f);
    }
    for (const Vec3& p : water.mesh->positions)
        EXPECT_GE(line.clearance(p), 2.3f);
}

TEST(PlacedScenery, ABridgeSpansTheRoadHighAboveIt) {
    content::TrackDef d = oval();
    d.placed.props.push_back({"bridge", 0.5f, 1, 0.0f, 4.0f, 1.0f});
    const content::trackgeo::CentreLine line(d);
    content::trackgeo::Piece props, water;
    content::trackgeo::addPlacedProps(props, water, line, d, -0.02f, Vec3(-20, 0, -20), Vec3(60, 0, 50));
    ASSERT_FALSE(props.mesh->positions.empty());
    // Over the road only the deck, well above a car and its camera; the feet stand beyond the run-off.
    for (const Vec3& p : props.mesh->positions) {
        if (line.clearance(p) < 2.3f) {
            EXPECT_GT(p.y, 1.5f) << p.x << ", " << p.z;
        }
    }
}

TEST(Boundary, ItsLeadingShareKeepsTheEdgeWholeAndEvenlySpreadPosts) {
    // Round 40 x 30 units, in every theme: at Low's share (0.3) the barrier still runs unbroken along
    // every side (rails, parapet, the wall's core), and a fence's posts left stand at most four posts'
    // spacing apart. No part is longer than a few units, so the renderer's cells of the ground stay
    // small enough to thin out far off.
    for (const char* theme : {"meadow", "harbour", "hilltop"}) {
        SCOPED_TRACE(theme);
        content::TrackDef d = oval();
        d.sceneryTheme = theme;
        content::trackgeo::Piece edge;
        content::trackgeo::addBoundary(edge, d, 0.0f, Vec3(0, 0, 0), Vec3(40, 0, 30));
        const pr::Mesh& m = *edge.mesh;
        const size_t keep = size_t(0.3 * double(m.triangleCount()));
        auto corner = [&](size_t t, int k) { return m.positions[m.indices.empty() ? 3 * t + size_t(k) : m.indices[3 * t + size_t(k)]]; };
        for (size_t t = 0; t < m.triangleCount(); ++t) {
            Vec3 lo(1e9f), hi(-1e9f);
            for (int k = 0; k < 3; ++k) {
                lo = glm::min(lo, corner(t, k));
                hi = glm::max(hi, corner(t, k));
            }
            ASSERT_LE(std::max(hi.x - lo.x, hi.z - lo.z), 7.5f) << "triangle " << t;
        }
        // Along the side z = 0: the x covered by the share's triangles at that side, no gap wider than 5 cm.
        std::vector<std::pair<float, float>> spans;
        for (size_t t = 0; t < keep; ++t) {
            float x0 = 1e9f, x1 = -1e9f, zMax = 0.0f;
            for (int k = 0; k < 3; ++k) {
                x0 = std::min(x0, corner(t, k).x);
                x1 = std::max(x1, corner(t, k).x);
                zMax = std::max(zMax, std::fabs(corner(t, k).z));
            }
            if (zMax < 0.3f) spans.push_back({x0, x1});
        }
        std::sort(spans.begin(), spans.end());
        float reached = 0.0f;
        for (const auto& [x0, x1] : spans) {
            EXPECT_LE(x0, reached + 0.05f) << "a gap from " << reached << " to " << x0;
            reached = std::max(reached, x1);
        }
        EXPECT_GE(reached, 39.9f);
        if (std::string(theme) != "meadow") continue;
        // The posts in the share (by their tops, flat at 0.16 above the rails): along z = 0, their x
        // spread evenly.
        std::vector<float> along;
        for (size_t t = 0; t < keep; ++t)
            if (std::fabs(corner(t, 0).z) < 0.2f && corner(t, 0).y > 0.15f && std::fabs(corner(t, 1).y - corner(t, 0).y) < 1e-4f &&
                std::fabs(corner(t, 2).y - corner(t, 0).y) < 1e-4f)
                along.push_back(corner(t, 0).x);
        std::sort(along.begin(), along.end());
        along.erase(std::unique(along.begin(), along.end(), [](float a, float b) { return b - a < 0.1f; }), along.end());
        ASSERT_GT(along.size(), 5u);
        for (size_t i = 1; i < along.size(); ++i)
            EXPECT_LE(along[i] - along[i - 1], 4.0f * 0.8f + 0.3f) << "between " << along[i - 1] << " and " << along[i];
    }
}

TEST(RoadSurface, NeighbouringQuadsAgreeOnTheDetailsCoordinatesWhereTheyMeet) {
    // The detail follows the road's texture coordinates: a corner that two quads share with different
    // coordinates shows as a seam across the road (in bends, where the samples' widths point off the
    // chord). Every track, all the way round.
    for (const auto& entry : std::filesystem::directory_iterator(content::dataFolder() / "tracks")) {
        const content::TrackDef def = content::readTrackDef(entry.path());
        const content::trackgeo::CentreLine line(def);
        content::trackgeo::Piece piece;
        content::trackgeo::addRoad(piece, line, 0.0f, line.length(), pr::Vec4(1.0f));
        const pr::Mesh& m = *piece.mesh;
        ASSERT_EQ(m.uvs.size(), m.positions.size());
        float worst = 0.0f;
        for (size_t q = 4; q + 4 <= m.positions.size(); q += 4)
            for (size_t a = q; a < q + 4; ++a)
                for (size_t b = q - 4; b < q; ++b)
                    if (glm::length(m.positions[a] - m.positions[b]) < 1e-4f)
                        worst = std::max(worst, glm::length(m.uvs[a] - m.uvs[b]));
        EXPECT_LT(worst, 1e-3f) << entry.path().filename();
    }
}
