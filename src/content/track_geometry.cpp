// Track geometry: the sampled centre line, and the road, markings, banks, walls, ramps and scenery
// built along it. Every piece is made of quads on the samples of the line.
#include "content/track_geometry.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace content::trackgeo {
namespace {

using pr::Vec3;
using pr::Vec4;

// Uniform Catmull-Rom: t = 0 gives exactly p1 and t = 1 exactly p2, while p0 and p3 only shape the
// curve between them. Neighbouring segments therefore meet at their shared control point.
Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// Crosses up with the flattened forward, so the result stays level on a slope and the road does
// not tilt sideways: forward +z gives right +x. A forward with no horizontal part has no such
// direction and falls back to the fixed right vector.
Vec3 horizontalRight(const Vec3& forward) {
    Vec3 r = pr::safeNormalize(glm::cross(pr::kVecUp, Vec3(forward.x, 0.0f, forward.z)));
    return r == pr::kVecZero ? pr::kVecRight : r;
}

Vec4 rgba(const Vec3& c) {
    return Vec4(c, 1.0f);
}

/// A point across the road: `side` to the right of the sample, `up` above it.
Vec3 across(const Sample& s, float side, float up = 0.0f) {
    return s.p + s.right * side + Vec3(0.0f, up, 0.0f);
}

/// Degrees the line turns per unit between two samples (horizontal).
float bend(const Sample& a, const Sample& b) {
    const float len = glm::length(b.p - a.p);
    // Two samples at the same place have no bend; without this the division below would be by
    // zero.
    if (len <= 0.0f) return 0.0f;
    return pr::angle(Vec3(a.forward.x, 0, a.forward.z), Vec3(b.forward.x, 0, b.forward.z)) / len;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The centre line

CentreLine::CentreLine(const TrackDef& def) {
    const size_t n = def.points.size();
    // With fewer than two points the samples stay empty and the length 0; distanceOf, at and slice
    // test for that before they index or divide.
    if (n < 2) return;
    // Indices wrap, which closes the line into a loop: the last segment runs from point n - 1 back
    // to point 0.
    auto P = [&](size_t i) { return def.points[i % n].position; };
    std::vector<size_t> firstOfSegment(n);
    for (size_t i = 0; i < n; ++i) {
        // Adding n before subtracting 1 keeps the unsigned index from underflowing at i = 0.
        const Vec3 p0 = P(i + n - 1), p1 = P(i), p2 = P(i + 1), p3 = P(i + 2);
        // The sample count comes from the straight distance between the two control points: 1.0
        // apart gives ceil(1.0 / 0.4) = 3 samples, at t = 0, 1/3 and 2/3. t = 1 is left out
        // because it is the next segment's first sample.
        const int k = std::max(2, int(std::ceil(glm::length(p2 - p1) / kStep)));
        firstOfSegment[i] = samples_.size();
        for (int s = 0; s < k; ++s) {
            const float t = float(s) / float(k);
            Sample smp;
            smp.p = catmullRom(p0, p1, p2, p3, t);
            // The whole part of u is the control point's index and the fraction is the place
            // within its segment. u therefore rises along the samples, which the binary search in
            // distanceOf relies on.
            smp.u = float(i) + t;
            smp.width = def.widthAt(smp.u);
            samples_.push_back(smp);
        }
    }
    const size_t m = samples_.size();
    for (size_t j = 1; j < m; ++j)
        samples_[j].d = samples_[j - 1].d + glm::length(samples_[j].p - samples_[j - 1].p);
    // The lap includes the closing segment from the last sample back to the first, which no
    // sample's own d covers.
    length_ = samples_[m - 1].d + glm::length(samples_[0].p - samples_[m - 1].p);
    lowest_ = samples_[0].p.y;
    for (size_t j = 0; j < m; ++j) {
        Sample& s = samples_[j];
        // The direction is taken from the previous to the next sample, wrapping at both ends. Two
        // points with two samples each already make m at least 4, so these are always two
        // different samples. All positions must be in place first, hence the separate loop.
        s.forward = pr::safeNormalize(samples_[(j + 1) % m].p - samples_[(j + m - 1) % m].p);
        s.right = horizontalRight(s.forward);
        lowest_ = std::min(lowest_, s.p.y);
    }
    // One entry more than there are points: the last holds the full length, and size() - 1 serves
    // distanceOf and at as the u where the lap ends.
    pointDistance_.resize(n + 1);
    for (size_t i = 0; i < n; ++i)
        pointDistance_[i] = samples_[firstOfSegment[i]].d;
    pointDistance_[n] = length_;
}

// Finds the last sample at or before u and interpolates to the next one: between u 1.0 at distance
// 3.0 and u 1.5 at 3.4, u 1.25 gives 3.2. u is not wrapped; a value outside 0..number of points is
// extrapolated from the first or the closing segment.
float CentreLine::distanceOf(float u) const {
    if (samples_.empty()) return 0.0f;
    auto it = std::upper_bound(samples_.begin(), samples_.end(), u,
                               [](float v, const Sample& s) { return v < s.u; });
    const size_t j = size_t(std::max<ptrdiff_t>(0, (it - samples_.begin()) - 1));
    const float u0 = samples_[j].u, d0 = samples_[j].d;
    // After the last sample comes the closing segment, which ends at u = number of points and d =
    // length, not at the first sample's zeros.
    const float u1 = j + 1 < samples_.size() ? samples_[j + 1].u : float(pointDistance_.size() - 1);
    const float d1 = j + 1 < samples_.size() ? samples_[j + 1].d : length_;
    return u1 > u0 ? d0 + (d1 - d0) * (u - u0) / (u1 - u0) : d0;
}

Sample CentreLine::at(float d) const {
    if (samples_.empty()) return {};
    // Only the lookup uses the wrapped distance; the result keeps the caller's d, so distances
    // along a slice keep rising past the start line.
    const float w = pr::repeat(d, length_);
    auto it = std::upper_bound(samples_.begin(), samples_.end(), w,
                               [](float v, const Sample& s) { return v < s.d; });
    const size_t j = size_t(std::max<ptrdiff_t>(0, (it - samples_.begin()) - 1));
    const Sample& a = samples_[j];
    const Sample& b = samples_[(j + 1) % samples_.size()];
    // The closing segment ends at the first sample's position, but its distance there must read as
    // the length rather than 0, or the interpolation would run backwards.
    const float bd = j + 1 < samples_.size() ? b.d : length_;
    const float f = bd > a.d ? (w - a.d) / (bd - a.d) : 0.0f;
    Sample s;
    s.p = a.p + (b.p - a.p) * f;
    // A blend of two unit vectors is shorter than one, so it is normalised again, and right is
    // rebuilt from it to stay level and perpendicular.
    s.forward = pr::safeNormalize(a.forward + (b.forward - a.forward) * f);
    s.right = horizontalRight(s.forward);
    s.width = a.width + (b.width - a.width) * f;
    s.u = a.u + ((j + 1 < samples_.size() ? b.u : float(pointDistance_.size() - 1)) - a.u) * f;
    s.d = d;
    return s;
}

// Shifts the range by whole laps so that its start falls on the first lap, walks the samples
// strictly inside it and adds interpolated ends. With length 100, slice(-5, 5) has base -100 and
// walks 95 to 105; a sample at 97 comes out with d = -3 and one at 2 with d = 2. The distances
// rise throughout, but u starts again at 0 where the lap does.
std::vector<Sample> CentreLine::slice(float d0, float d1) const {
    std::vector<Sample> out;
    if (samples_.empty() || d1 <= d0) return out;
    out.push_back(at(d0));
    const float base = std::floor(d0 / length_) * length_;
    const float from = d0 - base, to = d1 - base;
    // The search is for a sample strictly beyond the start, so one lying exactly on d0 is not
    // added a second time after at(d0).
    auto it = std::upper_bound(samples_.begin(), samples_.end(), from,
                               [](float v, const Sample& s) { return v < s.d; });
    size_t j = size_t(it - samples_.begin());
    float offset = 0.0f;
    for (;;) {
        // Tested before the sample is read, since j is already past the end when d0 lies on the
        // closing segment.
        if (j == samples_.size()) {
            j = 0;
            offset += length_;
        }
        const float dd = samples_[j].d + offset;
        // A sample exactly at the end is left out too; at(d1) below supplies it.
        if (dd >= to) break;
        Sample s = samples_[j];
        s.d = dd + base;
        out.push_back(s);
        ++j;
    }
    out.push_back(at(d1));
    return out;
}

std::pair<float, float> CentreLine::span(const TrackStretch& s) const {
    float a = distanceOf(s.from), b = distanceOf(s.to);
    // A stretch that ends at or before its start runs over the start line, so its end moves one
    // lap on. Equal ends mean a whole lap.
    if (b <= a) b += length_;
    return {a, b};
}

std::vector<Vec3> CentreLine::positions() const {
    std::vector<Vec3> out;
    out.reserve(samples_.size());
    for (const Sample& s : samples_)
        out.push_back(s.p);
    return out;
}

// The result is negative over the road: at the centre of a road 2 wide it is -1. Height is
// ignored, and with no samples the result stays at 1e30.
float CentreLine::clearance(const Vec3& p) const {
    float best = 1.0e30f;
    for (const Sample& s : samples_) {
        const float dx = p.x - s.p.x, dz = p.z - s.p.z;
        best = std::min(best, std::sqrt(dx * dx + dz * dz) - s.width * 0.5f);
    }
    return best;
}

// ---------------------------------------------------------------------------------------------------
// Pieces

void Piece::quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec4& color) {
    pr::addQuad(*mesh, a, b, c, d, color);
    if (!collision) return;
    // Taken before the vertices go in, so that the indices point at this quad's own four corners.
    // The two triangles a b c and a c d share the diagonal a-c.
    const uint32_t i = uint32_t(collision->vertices.size());
    collision->vertices.insert(collision->vertices.end(), {a, b, c, d});
    collision->indices.insert(collision->indices.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
}

namespace {

/// A quad whose face turns towards `normal`, whatever order the corners come in.
void facing(Piece& piece, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal,
            const Vec4& color) {
    // Only the sign of the dot product counts, so `normal` may be a rough direction of any length.
    // Swapping b and d reverses the winding but keeps the same diagonal.
    if (glm::dot(glm::cross(b - a, c - a), normal) >= 0.0f)
        piece.quad(a, b, c, d, color);
    else
        piece.quad(a, d, c, b, color);
}

/// A flat band along the slice, `lift` above the road, coloured per segment. With edgeSide 0 its sides lie
/// x0 and x1 to the right of the line (negative: left); with edgeSide ±1 they lie x0 and x1 beyond that
/// edge of the road (negative: inside it).
template <class ColorOf>
void band(Piece& piece, const std::vector<Sample>& s, float x0, float x1, float lift, ColorOf colorOf,
          int edgeSide = 0) {
    // The edge is worked out from each sample's own width, so the band follows a road that widens
    // or narrows. On a road 2 wide, x0 = -0.09 lies 0.91 from the centre, on the side edgeSide
    // names.
    auto at = [&](const Sample& x, float off) {
        return edgeSide == 0 ? across(x, off, lift)
                             : across(x, float(edgeSide) * (x.width * 0.5f + off), lift);
    };
    for (size_t i = 0; i + 1 < s.size(); ++i)
        facing(piece, at(s[i], x0), at(s[i + 1], x0), at(s[i + 1], x1), at(s[i], x1), pr::kVecUp,
               colorOf(s[i], s[i + 1]));
}

}  // namespace

void addRoad(Piece& piece, const CentreLine& line, float d0, float d1, const Vec4& color) {
    const std::vector<Sample> s = line.slice(d0, d1);
    pr::Mesh& m = *piece.mesh;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        const float h0 = s[i].width * 0.5f + kKerbWidth, h1 = s[i + 1].width * 0.5f + kKerbWidth;
        // Index of the first vertex this quad adds. The texture coordinates are brought to this
        // count and then refilled, one per new vertex, so both lists stay equally long.
        const size_t first = m.positions.size();
        facing(piece, across(s[i], -h0), across(s[i + 1], -h1), across(s[i + 1], h1), across(s[i], h0),
               pr::kVecUp, color);
        // Texture coordinates: u from the left edge (0) to the right (1), v along the road in road widths,
        // so that surface detail follows the road (tyre wear runs along it).
        // Each corner takes its own sample's distance and width, so that neighbouring quads agree
        // exactly where they meet (in a bend a corner projected onto the chord lands off its sample,
        // and the detail showed a seam at every such joint).
        m.uvs.resize(first, pr::Vec2(0.0f));
        const Vec3 corners[4] = {across(s[i], -h0), across(s[i + 1], -h1), across(s[i + 1], h1), across(s[i], h0)};
        // One road width of length is one unit of v: a road 2 wide spans 2.28 with its kerbs, so d
        // = 11.4 gives v = 5. The lower bound of 0.1 keeps a very narrow road from dividing by
        // almost nothing.
        const pr::Vec2 cornerUvs[4] = {{0.0f, s[i].d / std::max(2.0f * h0, 0.1f)},
                                       {0.0f, s[i + 1].d / std::max(2.0f * h1, 0.1f)},
                                       {1.0f, s[i + 1].d / std::max(2.0f * h1, 0.1f)},
                                       {1.0f, s[i].d / std::max(2.0f * h0, 0.1f)}};
        for (size_t k = first; k < m.positions.size(); ++k) {
            // Vertices are matched to corners by position because facing may have turned the
            // corner order round.
            size_t nearest = 0;
            for (size_t c = 1; c < 4; ++c)
                if (glm::length(m.positions[k] - corners[c]) < glm::length(m.positions[k] - corners[nearest])) nearest = c;
            m.uvs.push_back(cornerUvs[nearest]);
        }
    }
}

void addRoadMarkings(Piece& piece, const CentreLine& line, const TrackLook& look) {
    const float L = line.length();
    // The slice ends with at(L), which is the start point again, so the bands close the loop
    // without a gap.
    const std::vector<Sample> all = line.slice(0.0f, L);
    const Vec4 white = rgba(look.line), kerb = rgba(look.kerb);
    // Markings float just above the road so that the two surfaces do not flicker through each
    // other; the start line uses twice this height to lie over the other lines.
    const float lift = 0.004f;
    // Kerbs where the line bends; edge lines all round.
    auto kerbColor = [&](const Sample& a, const Sample&) {
        // The colour changes every 0.3 along the route, judged at the segment's start: d = 0.75
        // falls in stripe 2 and takes the kerb colour, d = 0.95 in stripe 3 and is white.
        return int(std::floor(a.d / 0.3f)) % 2 == 0 ? kerb : white;
    };
    std::vector<Sample> run;
    auto flushKerbs = [&] {
        if (run.size() >= 2) {
            band(piece, run, 0.0f, kKerbWidth, lift, kerbColor, 1);
            band(piece, run, 0.0f, kKerbWidth, lift, kerbColor, -1);
        }
        run.clear();
    };
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        // Over a step of 0.4 the heading has to turn by more than 2.8 degrees. The run takes the
        // first segment's start once and then each segment's end, so no sample appears twice.
        if (bend(all[i], all[i + 1]) > 7.0f) {
            if (run.empty()) run.push_back(all[i]);
            run.push_back(all[i + 1]);
        } else {
            flushKerbs();
        }
    }
    // A bend that reaches the end of the lap has no straight segment after it to flush it.
    flushKerbs();
    auto plain = [&](const Sample&, const Sample&) { return white; };
    band(piece, all, -0.09f, -0.04f, lift, plain, 1);
    band(piece, all, -0.09f, -0.04f, lift, plain, -1);
    // Dashed centre line.
    for (float d = 2.0f; d + 0.6f < L - 1.0f; d += 1.2f)
        band(piece, line.slice(d, d + 0.6f), -0.02f, 0.02f, lift, plain);
    // The chequered start line across the road at distance 0.
    const float cell = 0.15f;
    // Row 0 covers the last 0.15 before the line and row 1 the first 0.15 after it, where at()
    // wraps past the length.
    for (int row = 0; row < 2; ++row) {
        const Sample a = line.at(L - cell + row * cell), b = line.at(L + row * cell);
        const float half = a.width * 0.5f;
        // Rounded up, with the last cell cut off at the road's edge: a road 2 wide gets 14
        // columns, the last only 0.05 wide.
        const int cols = int(std::ceil(2.0f * half / cell));
        for (int c = 0; c < cols; ++c) {
            const float x0 = -half + c * cell, x1 = std::min(half, x0 + cell);
            const Vec4 col = (row + c) % 2 == 0 ? Vec4(0.08f, 0.08f, 0.09f, 1.0f) : white;
            facing(piece, across(a, x0, lift * 2), across(b, x0, lift * 2), across(b, x1, lift * 2),
                   across(a, x1, lift * 2), pr::kVecUp, col);
        }
    }
    // Grid boxes: an open box painted round each slot.
    for (int slot = 1; slot <= kTrackGridSlots; ++slot) {
        float d = 0.0f, x = 0.0f;
        gridPlace(line, slot, d, x);
        const std::vector<Sample> s = line.slice(d - 0.3f, d + 0.3f);
        band(piece, s, x - 0.17f, x - 0.14f, lift, plain);
        band(piece, s, x + 0.14f, x + 0.17f, lift, plain);
        // The bar lies at the larger distance, the front of the box as the cars drive; the back
        // stays open.
        band(piece, line.slice(d + 0.27f, d + 0.3f), x - 0.17f, x + 0.17f, lift, plain);
    }
}

void gridPlace(const CentreLine& line, int slot, float& distance, float& lateral) {
    // Slots count from 1 and fill each row left, then right. Slot 4 is row 1, column 1, so it
    // stands 0.8 + 0.75 + 0.35 = 1.9 behind the line.
    const int row = (slot - 1) / 2, col = (slot - 1) % 2;
    const float back = 0.8f + 0.75f * float(row) + 0.35f * float(col);
    distance = line.length() - back;
    // The offset follows the road's width up to 0.5: a road 2 wide gives 0.44.
    lateral = (col == 0 ? -1.0f : 1.0f) * std::min(0.5f, line.at(distance).width * 0.22f);
}

void addBanks(Piece& piece, const CentreLine& line, float groundY, const Vec4& color) {
    const std::vector<Sample> s = line.slice(0.0f, line.length());
    const float slope = std::tan(kBankSlope * pr::kDegToRad);
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        for (float side : {-1.0f, 1.0f}) {
            auto edge = [&](const Sample& x) { return across(x, side * (x.width * 0.5f + kKerbWidth)); };
            auto foot = [&](const Sample& x) {
                const float drop = x.p.y - groundY;
                // The width that gives the 20 degree slope: a drop of 1 needs about 2.75. At least
                // 0.3 keeps a strip beside road at ground level, and the limit of 8 makes banks
                // steeper once the drop passes about 2.9.
                const float w = std::clamp(drop / slope, 0.3f, 8.0f);
                Vec3 f = across(x, side * (x.width * 0.5f + kKerbWidth + w));
                f.y = groundY;
                return f;
            };
            const Vec3 out = s[i].right * side + pr::kVecUp;
            facing(piece, edge(s[i]), edge(s[i + 1]), foot(s[i + 1]), foot(s[i]), out, color);
        }
    }
}

void addWall(Piece& piece, const CentreLine& line, float d0, float d1, int side, float height, float offset,
             const TrackLook& look) {
    const std::vector<Sample> s = line.slice(d0, d1);
    // An empty or reversed range gives an empty slice, and the end caps below need a first and a
    // last sample.
    if (s.size() < 2) return;
    const float sd = float(side), thick = 0.12f;
    const float gap = kKerbWidth + 0.02f + offset;
    auto inner = [&](const Sample& x, float up) { return across(x, sd * (x.width * 0.5f + gap), up); };
    auto outer = [&](const Sample& x, float up) {
        return across(x, sd * (x.width * 0.5f + gap + thick), up);
    };
    // The wall starts below road height, so that it still meets the ground where the bank falls
    // away beside the road.
    const float below = -0.6f;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        const Sample &a = s[i], &b = s[i + 1];
        // Blocks of 0.8 along the route alternate in colour on the inner face and the top; the
        // outer face and the ends stay in the wall colour.
        const Vec4 col = int(std::floor(a.d / 0.8f)) % 2 == 0 ? rgba(look.wall) : rgba(look.kerb);
        const Vec3 toRoad = -a.right * sd;
        facing(piece, inner(a, below), inner(b, below), inner(b, height), inner(a, height), toRoad, col);
        facing(piece, inner(a, height), inner(b, height), outer(b, height), outer(a, height), pr::kVecUp,
               col);
        facing(piece, outer(a, below), outer(b, below), outer(b, height), outer(a, height), -toRoad,
               rgba(look.wall));
    }
    // The strips above leave both ends open, so each gets a cap facing away from the wall.
    const Sample &first = s.front(), &last = s.back();
    facing(piece, inner(first, below), inner(first, height), outer(first, height), outer(first, below),
           -first.forward, rgba(look.wall));
    facing(piece, inner(last, below), inner(last, height), outer(last, height), outer(last, below),
           last.forward, rgba(look.wall));
}

void addRamp(Piece& piece, const CentreLine& line, float d, float length, float height, float landing) {
    // The rise and the landing slope are sliced apart, so that the crest lies exactly at the lip.
    std::vector<Sample> s = line.slice(d, d + length);
    if (landing > 0.0f) {
        const std::vector<Sample> down = line.slice(d + length, d + length + landing);
        // The landing's first sample is the crest, which the rise already ends with, so it is
        // skipped to avoid a segment of no length.
        s.insert(s.end(), down.begin() + (down.empty() ? 0 : 1), down.end());
    }
    const Vec4 yellow(0.98f, 0.78f, 0.1f, 1.0f), dark(0.12f, 0.12f, 0.14f, 1.0f);
    // Distances along the slice, counted from the ramp's foot (a slice that wraps past the start keeps
    // counting up).
    std::vector<float> along(s.size(), 0.0f);
    // A fall in d of more than half a lap is read as a wrap and has one length added; a smaller
    // step back counts as 0, so the distances never decrease.
    for (size_t i = 1; i < s.size(); ++i)
        along[i] = along[i - 1] + std::max(0.0f, s[i].d - s[i - 1].d < -0.5f * line.length()
                                                     ? s[i].d + line.length() - s[i - 1].d
                                                     : s[i].d - s[i - 1].d);
    auto up = [&](size_t i) {
        const float x = along[i];
        // Rises to 1 at the lip and falls to 0 over the landing. With length 1, landing 2 and
        // height 0.3, both x = 0.5 and x = 2 give 0.5, a height of 0.154 with the small lift.
        const float rise = x <= length ? x / length : (landing > 0.0f ? 1.0f - (x - length) / landing : 1.0f);
        return 0.004f + height * pr::clamp01(rise);
    };
    // The top, and on each side a slope down to the kerb's outer edge: a car that comes at the ramp from
    // the side (back from the grass, or wide round another car) rides over it instead of sticking
    // against a sheer side.
    auto top = [](const Sample& x) { return std::max(0.25f * x.width, 0.5f * x.width - 0.3f); };
    auto foot = [](const Sample& x) { return 0.5f * x.width + kKerbWidth; };
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        const Sample &a = s[i], &b = s[i + 1];
        // Half widths of the flat top and of the foot: a road 2 wide gives 0.7 and 1.14. Below a
        // width of 1.2 the top takes a quarter of the width instead, so it never shrinks to
        // nothing.
        const float ta = top(a), tb = top(b), fa = foot(a), fb = foot(b);
        // The small tolerance absorbs rounding in the summed distances, so that the segment
        // starting at the crest counts as landing.
        const bool landingSide = along[i] >= length - 1e-4f;
        const Vec4 col = landingSide ? dark : (int(std::floor(along[i] / 0.25f)) % 2 == 0 ? yellow : dark);
        facing(piece, across(a, -ta, up(i)), across(b, -tb, up(i + 1)), across(b, tb, up(i + 1)),
               across(a, ta, up(i)), pr::kVecUp, col);
        facing(piece, across(a, ta, up(i)), across(b, tb, up(i + 1)), across(b, fb, 0.004f), across(a, fa, 0.004f),
               a.right + pr::kVecUp, dark);
        facing(piece, across(a, -fa, 0.004f), across(b, -fb, 0.004f), across(b, -tb, up(i + 1)),
               across(a, -ta, up(i)), -a.right + pr::kVecUp, dark);
    }
    // Without a landing the ramp ends in the air, so a upright face closes it, looking forward
    // along the line. The `top` in this block is a height and hides the lambda of that name.
    if (landing <= 0.0f && !s.empty()) {
        const Sample& lip = s.back();
        const float h = foot(lip);
        const float top = up(s.size() - 1);
        facing(piece, across(lip, -h, 0.0f), across(lip, -h, top), across(lip, h, top), across(lip, h, 0.0f),
               lip.forward, dark);
    }
}

void addScenery(Piece& piece, const CentreLine& line, const TrackDef& def, float groundY, const Vec3& lo,
                const Vec3& hi) {
    // Everything here goes straight into the mesh and not through Piece::quad, so it adds no
    // collision triangles even to a solid piece.
    pr::Mesh& m = *piece.mesh;
    // The start gantry over the line, first: a lower scenery density draws only the leading part of the
    // mesh, and the gantry always shows.
    const Sample s = line.at(0.0f);
    const float reach = s.width * 0.5f + kKerbWidth + 0.45f;
    const Vec4 post(0.92f, 0.92f, 0.95f, 1.0f), banner(0.1f, 0.35f, 0.85f, 1.0f);
    for (float side : {-1.0f, 1.0f})
        pr::addBox(m, across(s, side * reach, 0.6f), Vec3(0.1f, 1.4f, 0.1f), post,
                   pr::lookRotation(s.forward));
    // The banner's direction is flattened, so it hangs level even where the line crosses a slope.
    pr::addBox(m, across(s, 0.0f, 1.35f), Vec3(2.0f * reach + 0.1f, 0.22f, 0.06f), banner,
               pr::lookRotation(Vec3(s.forward.x, 0.0f, s.forward.z)));
    // The seed fixes the layout for given bounds and track. Adding, removing or reordering a draw
    // below shifts every later tree.
    std::mt19937 rng(uint32_t(def.scenerySeed));
    std::uniform_real_distribution<float> ux(lo.x, hi.x), uz(lo.z, hi.z), unit(0.0f, 1.0f);
    const Vec4 trunk(0.45f, 0.3f, 0.18f, 1.0f);
    const Vec4 greens[3] = {
        {0.2f, 0.55f, 0.22f, 1.0f}, {0.28f, 0.62f, 0.2f, 1.0f}, {0.16f, 0.48f, 0.3f, 1.0f}};
    const float slope = std::tan(kBankSlope * pr::kDegToRad);
    const float bankReach = (line.lowest() + 4.0f - groundY) / slope;  // generous: hills have wide banks
    int placed = 0;
    // At most 40 tries for each tree wanted, so a crowded ground ends with fewer trees instead of
    // an endless loop.
    for (int tries = 0; placed < def.trees && tries < def.trees * 40; ++tries) {
        const Vec3 base(ux(rng), groundY, uz(rng));
        const float clear = line.clearance(base);
        // The bank allowance is capped at 3, so a tree never needs more than 4.8 of clearance from
        // the road's edge.
        if (clear < 1.8f + std::min(bankReach, 3.0f)) continue;
        const bool inWater =
            std::any_of(def.respawnZones.begin(), def.respawnZones.end(), [&](const TrackZone& z) {
                // Each respawn zone counts as a rectangle in x and z, widened by 1 on every side;
                // height plays no part.
                return std::fabs(base.x - z.center.x) < 0.5f * z.size.x + 1.0f &&
                       std::fabs(base.z - z.center.z) < 0.5f * z.size.z + 1.0f;
            });
        if (inWater) continue;
        const float size = 0.7f + 0.6f * unit(rng);
        const Vec4 g = greens[placed % 3];
        // Every fourth plant is a bush, and the greens rotate by the same count, so rejected tries
        // do not disturb the mix.
        if (placed % 4 == 3) {  // a bush
            pr::addCylinder(m, base + Vec3(0, 0.12f * size, 0), pr::kVecUp, 0.28f * size, 0.24f * size, 8, g,
                            g);
        } else {
            pr::addCylinder(m, base + Vec3(0, 0.3f * size, 0), pr::kVecUp, 0.07f * size, 0.6f * size, 6,
                            trunk, trunk);
            // The crown overlaps the parts around it: at size 1 the trunk ends at 0.6, this part
            // spans 0.55 to 1.05 and the top one starts near 1.0, so no gaps show.
            pr::addCylinder(m, base + Vec3(0, 0.8f * size, 0), pr::kVecUp, 0.42f * size, 0.5f * size, 8, g,
                            g);
            pr::addCylinder(m, base + Vec3(0, 1.18f * size, 0), pr::kVecUp, 0.26f * size, 0.35f * size, 8, g,
                            g);
        }
        ++placed;
    }
}

}  // namespace content::trackgeo
