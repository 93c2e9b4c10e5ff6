// Meshes, textures, materials and the procedural builders.
//
// Sections: mesh data · textures and materials · quads, boxes, cylinders, wheels, planes, shadow discs ·
// extrusions and ribbons.

#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace pr {

// ---- Mesh data ----

bool Mesh::valid() const {
    size_t n = positions.size();
    if (!normals.empty() && normals.size() != n) return false;
    if (!colors.empty() && colors.size() != n) return false;
    if (!uvs.empty() && uvs.size() != n) return false;
    if (indices.empty()) return n % 3 == 0;
    if (indices.size() % 3 != 0) return false;
    return std::all_of(indices.begin(), indices.end(), [n](uint32_t i) { return i < n; });
}

void Mesh::bounds(Vec3& center, float& radius) const {
    if (positions.empty()) {
        center = Vec3(0.0f);
        radius = 0.0f;
        return;
    }
    Vec3 lo = positions[0], hi = positions[0];
    for (const Vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    center = (lo + hi) * 0.5f;
    float r2 = 0.0f;
    for (const Vec3& p : positions)
        r2 = std::max(r2, glm::dot(p - center, p - center));
    radius = std::sqrt(r2);
}

void Mesh::append(const Mesh& o, const Mat4& m) {
    auto base = uint32_t(positions.size());
    // Keep the optional arrays aligned: fill the side that lacks one with defaults.
    auto align = [&](auto& mine, const auto& theirs, auto fill) {
        if (mine.empty() && theirs.empty()) return;
        mine.resize(base, fill);
        if (theirs.empty())
            mine.resize(base + o.positions.size(), fill);
        else
            mine.insert(mine.end(), theirs.begin(), theirs.end());
    };
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    size_t firstNormal = normals.size();
    align(normals, o.normals, Vec3(0.0f, 1.0f, 0.0f));
    for (size_t i = std::max(firstNormal, size_t(base)); i < normals.size(); ++i)
        normals[i] = safeNormalize(nm * normals[i]);
    align(colors, o.colors, Vec4(1.0f));
    align(uvs, o.uvs, Vec2(0.0f));
    for (const Vec3& p : o.positions)
        positions.push_back(Vec3(m * Vec4(p, 1.0f)));
    if (o.indices.empty() && indices.empty()) return;
    if (indices.empty())  // switch to indexed: the triangles so far are consecutive triples
        for (uint32_t i = 0; i < base; ++i)
            indices.push_back(i);
    if (o.indices.empty())
        for (uint32_t i = 0; i < uint32_t(o.positions.size()); ++i)
            indices.push_back(base + i);
    else
        for (uint32_t i : o.indices)
            indices.push_back(base + i);
    markChanged();
}

void Mesh::clear() {
    positions.clear();
    normals.clear();
    colors.clear();
    uvs.clear();
    indices.clear();
    markChanged();
}

// ---- Textures and materials ----

std::shared_ptr<Texture> Texture::target(int width, int height) {
    auto t = std::make_shared<Texture>();
    t->width = std::max(width, 1);
    t->height = std::max(height, 1);
    t->renderTarget = true;
    t->repeat = false;
    return t;
}

std::shared_ptr<Texture> Texture::solid(int width, int height, const Vec4& color) {
    return checker(width, height, std::max(width, height), color, color);
}

std::shared_ptr<Texture> Texture::checker(int width, int height, int cell, const Vec4& a, const Vec4& b) {
    auto t = std::make_shared<Texture>();
    t->width = std::max(width, 1);
    t->height = std::max(height, 1);
    cell = std::max(cell, 1);
    t->pixels.resize(size_t(t->width) * size_t(t->height) * 4);
    auto byte = [](float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); };
    for (int y = 0; y < t->height; ++y)
        for (int x = 0; x < t->width; ++x) {
            const Vec4& c = ((x / cell + y / cell) % 2 == 0) ? a : b;
            uint8_t* p = &t->pixels[(size_t(y) * size_t(t->width) + size_t(x)) * 4];
            for (int k = 0; k < 4; ++k)
                p[k] = byte(c[k]);
        }
    return t;
}

std::shared_ptr<Material> Material::make(const Vec4& color, bool lit) {
    auto m = std::make_shared<Material>();
    m->color = color;
    m->lit = lit;
    m->transparent = color.a < 1.0f;
    return m;
}

std::shared_ptr<Material> Material::shadow() {
    auto m = std::make_shared<Material>();
    m->lit = false;
    m->transparent = true;
    m->fog = true;
    m->depthOffset = 2.0f;
    m->shadowDecal = true;
    return m;
}

// ---- Quads, boxes, cylinders, wheels, planes and shadow discs ----

namespace {

// Every builder starts here: fills the optional arrays up to the positions, and turns a mesh of
// consecutive triples into an indexed one, so that appended vertices can be indexed.
void prepare(Mesh& m) {
    size_t n = m.positions.size();
    if (m.normals.size() < n) m.normals.resize(n, kVecUp);
    if (m.colors.size() < n) m.colors.resize(n, Vec4(1.0f));
    if (m.uvs.size() < n) m.uvs.resize(n, Vec2(0.0f));
    if (m.indices.empty())
        for (uint32_t i = 0; i < uint32_t(n); ++i)
            m.indices.push_back(i);
}

uint32_t vertex(Mesh& m, const Vec3& p, const Vec3& n, const Vec4& c, const Vec2& uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.colors.push_back(c);
    m.uvs.push_back(uv);
    return uint32_t(m.positions.size() - 1);
}

void tri(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
    m.indices.push_back(a);
    m.indices.push_back(b);
    m.indices.push_back(c);
}

// Two unit vectors perpendicular to n with cross(v, u) = n (see addBox).
void basis(const Vec3& n, Vec3& u, Vec3& v) {
    Vec3 helper = std::abs(n.y) < 0.9f ? kVecUp : kVecForward;
    v = glm::normalize(helper - n * glm::dot(helper, n));
    u = glm::cross(n, v);
}

}  // namespace

Mesh& addQuad(Mesh& m, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec4& color) {
    prepare(m);
    Vec3 n = safeNormalize(glm::cross(b - a, c - a));
    if (n == kVecZero) n = safeNormalize(glm::cross(c - a, d - a));
    uint32_t ia = vertex(m, a, n, color, {0, 1});
    uint32_t ib = vertex(m, b, n, color, {0, 0});
    uint32_t ic = vertex(m, c, n, color, {1, 0});
    uint32_t id = vertex(m, d, n, color, {1, 1});
    tri(m, ia, ib, ic);
    tri(m, ia, ic, id);
    m.markChanged();
    return m;
}

Mesh& addBox(Mesh& m, const Vec3& center, const Vec3& size, const Vec4& color, const Quat& rotation) {
    const Vec3 h = size * 0.5f;
    const Vec3 axes[3] = {kVecRight, kVecUp, kVecForward};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            // A face with outward normal n spanned by u and v where cross(v, u) = n: the corners
            // c−u−v, c−u+v, c+u+v, c+u−v then run clockwise seen from outside.
            Vec3 n = axes[axis] * sign;
            Vec3 v = axes[(axis + 1) % 3] * h[(axis + 1) % 3];
            Vec3 u = glm::cross(n, axes[(axis + 1) % 3]) * h[(axis + 2) % 3];
            Vec3 c = n * h[axis];
            auto w = [&](const Vec3& p) { return center + rotation * p; };
            addQuad(m, w(c - u - v), w(c - u + v), w(c + u + v), w(c + u - v), color);
        }
    return m;
}

Mesh& addCylinder(Mesh& m, const Vec3& center, const Vec3& axisIn, float radius, float length, int segments,
                  const Vec4& sideColor, const Vec4& capColor) {
    prepare(m);
    segments = std::max(segments, 3);
    Vec3 axis = safeNormalize(axisIn);
    if (axis == kVecZero) axis = kVecUp;
    Vec3 u, v;
    basis(axis, u, v);
    Vec3 top = center + axis * (length * 0.5f), bottom = center - axis * (length * 0.5f);
    auto dir = [&](int i) {
        float a = 2.0f * kPi * float(i) / float(segments);
        return u * std::cos(a) + v * std::sin(a);
    };
    // Side: the angle runs from u towards v.
    uint32_t first = uint32_t(m.positions.size());
    for (int i = 0; i <= segments; ++i) {
        Vec3 d = dir(i);
        float s = float(i) / float(segments);
        vertex(m, bottom + d * radius, d, sideColor, {s, 1});
        vertex(m, top + d * radius, d, sideColor, {s, 0});
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t b0 = first + uint32_t(2 * i), t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        // cross(t0 − b0, t1 − b0) ∥ cross(axis, v) = u: outward at angle 0, and so all round.
        tri(m, b0, t0, t1);
        tri(m, b0, t1, b1);
    }
    // Caps: fans facing ±axis, wound to suit each.
    for (float sign : {1.0f, -1.0f}) {
        Vec3 n = axis * sign;
        Vec3 c = center + n * (length * 0.5f);
        uint32_t mid = vertex(m, c, n, capColor, {0.5f, 0.5f});
        uint32_t ring = uint32_t(m.positions.size());
        for (int i = 0; i < segments; ++i) {
            Vec3 d = dir(i);
            vertex(m, c + d * radius, n, capColor,
                   {0.5f + 0.5f * glm::dot(d, u), 0.5f + 0.5f * glm::dot(d, v)});
        }
        for (int i = 0; i < segments; ++i) {
            uint32_t a = ring + uint32_t(i), b = ring + uint32_t((i + 1) % segments);
            Vec3 pa = m.positions[a], pb = m.positions[b];
            if (glm::dot(glm::cross(pa - c, pb - c), n) >= 0.0f)
                tri(m, mid, a, b);
            else
                tri(m, mid, b, a);
        }
    }
    m.markChanged();
    return m;
}

Mesh& addWheel(Mesh& m, const Vec3& center, float radius, float width, const Vec4& tyreColor,
               const Vec4& hubColor, int segments) {
    addCylinder(m, center, kVecRight, radius, width, segments, tyreColor, tyreColor);
    // Hubs just proud of each side, so the wheel's turning shows.
    float hubR = radius * 0.55f, hubW = width * 0.08f;
    for (float sign : {1.0f, -1.0f})
        addCylinder(m, center + kVecRight * (sign * (width * 0.5f + hubW * 0.5f)), kVecRight, hubR, hubW, 6,
                    hubColor, hubColor);
    return m;
}

Mesh& addPlane(Mesh& m, const Vec3& center, const Vec2& size, const Vec4& color, int cells, float uvScale) {
    prepare(m);
    cells = std::max(cells, 1);
    Vec3 origin = center - Vec3(size.x * 0.5f, 0.0f, size.y * 0.5f);
    uint32_t first = uint32_t(m.positions.size());
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            float fx = float(i) / float(cells), fz = float(j) / float(cells);
            vertex(m, origin + Vec3(fx * size.x, 0.0f, fz * size.y), kVecUp, color,
                   {fx * size.x * uvScale, fz * size.y * uvScale});
        }
    auto at = [&](int i, int j) { return first + uint32_t(j * (cells + 1) + i); };
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // a (x, z), b (x, z+1), c (x+1, z+1): cross(+z, +x) = +y.
            tri(m, at(i, j), at(i, j + 1), at(i + 1, j + 1));
            tri(m, at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
    m.markChanged();
    return m;
}

Mesh& addBlobShadow(Mesh& m, const Vec3& center, const Vec2& size, float opacity, int segments) {
    prepare(m);
    segments = std::max(segments, 6);
    Vec4 dark{0.0f, 0.0f, 0.0f, clamp01(opacity)};
    Vec4 mid{0.0f, 0.0f, 0.0f, clamp01(opacity) * 0.6f};
    Vec4 clear{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t c = vertex(m, center, kVecUp, dark, {0.5f, 0.5f});
    uint32_t inner = uint32_t(m.positions.size());
    auto ring = [&](float scale, const Vec4& col) {
        for (int i = 0; i < segments; ++i) {
            float a = 2.0f * kPi * float(i) / float(segments);
            // Angle from +x towards +z: seen from above (+y) that runs counter-clockwise.
            Vec3 p =
                center + Vec3(std::cos(a) * size.x * 0.5f * scale, 0.0f, std::sin(a) * size.y * 0.5f * scale);
            vertex(m, p, kVecUp, col, {0.5f + 0.5f * std::cos(a) * scale, 0.5f + 0.5f * std::sin(a) * scale});
        }
    };
    ring(0.6f, mid);
    uint32_t outer = uint32_t(m.positions.size());
    ring(1.0f, clear);
    auto s = uint32_t(segments);
    for (uint32_t i = 0; i < s; ++i) {
        uint32_t i1 = (i + 1) % s;
        // Counter-clockwise from above, so reverse each triangle to face up.
        tri(m, c, inner + i1, inner + i);
        tri(m, inner + i, inner + i1, outer + i1);
        tri(m, inner + i, outer + i1, outer + i);
    }
    m.markChanged();
    return m;
}

// ---- Extrusions and ribbons ----

Mesh& addExtrusion(Mesh& m, const std::vector<Vec3>& path, const std::vector<ProfilePoint>& profile,
                   const Vec4& color, bool closed, float vScale, const Vec3& upIn) {
    prepare(m);
    size_t n = path.size();
    if (n < 2 || profile.size() < 2) return m;
    Vec3 up = safeNormalize(upIn);
    if (up == kVecZero) up = kVecUp;
    // A frame per path point: forward along the path (averaged at corners), right = cross(up, forward).
    std::vector<Vec3> right(n), upAt(n);
    std::vector<float> along(n + 1, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        Vec3 prev = (i > 0) ? path[i - 1] : (closed ? path[n - 1] : path[i]);
        Vec3 next = (i + 1 < n) ? path[i + 1] : (closed ? path[0] : path[i]);
        Vec3 f = safeNormalize(next - prev);
        if (f == kVecZero) f = kVecForward;
        Vec3 r = safeNormalize(glm::cross(up, f));
        if (r == kVecZero) r = kVecRight;
        right[i] = r;
        upAt[i] = glm::cross(f, r);
        if (i > 0) along[i] = along[i - 1] + glm::length(path[i] - path[i - 1]);
    }
    along[n] = along[n - 1] + glm::length(path[0] - path[n - 1]);
    size_t spans = closed ? n : n - 1;
    float across = 0.0f;
    for (size_t k = 0; k + 1 < profile.size(); ++k) {
        const ProfilePoint& p0 = profile[k];
        const ProfilePoint& p1 = profile[k + 1];
        float ds = p1.side - p0.side, dh = p1.up - p0.up;
        float segLen = std::sqrt(ds * ds + dh * dh);
        if (segLen <= 0.0f) continue;
        // The segment faces to the right of its direction in the cross-section: normal (dh, −ds).
        float ns = dh / segLen, nh = -ds / segLen;
        uint32_t first = uint32_t(m.positions.size());
        for (size_t i = 0; i <= spans; ++i) {
            size_t pi = i % n;
            float v = (i == n ? along[n] : along[i]) * vScale;
            Vec3 nrm = safeNormalize(right[pi] * ns + upAt[pi] * nh);
            vertex(m, path[pi] + right[pi] * p0.side + upAt[pi] * p0.up, nrm, color, {across, v});
            vertex(m, path[pi] + right[pi] * p1.side + upAt[pi] * p1.up, nrm, color, {across + segLen, v});
        }
        for (size_t i = 0; i < spans; ++i) {
            uint32_t a0 = first + uint32_t(2 * i), a1 = a0 + 1, b0 = a0 + 2, b1 = a0 + 3;
            // (this, p0), (this, p1), (next, p1): cross(Δprofile, forward) is the normal above.
            tri(m, a0, a1, b1);
            tri(m, a0, b1, b0);
        }
        across += segLen;
    }
    m.markChanged();
    return m;
}

Mesh& addRibbon(Mesh& m, const std::vector<Vec3>& path, float width, const Vec4& color, bool closed,
                float offset, float height, float vScale) {
    // Right edge first, then the left: drawn from right to left the strip faces up.
    std::vector<ProfilePoint> profile{{offset + width * 0.5f, height}, {offset - width * 0.5f, height}};
    return addExtrusion(m, path, profile, color, closed, vScale);
}

}  // namespace pr
