#pragma once
// Meshes, textures and materials (CPU-side data; the renderer uploads them on first use and again after
// markChanged), and the procedural mesh builders: boxes, cylinders and wheels, planes, soft shadow discs
// and extruded ribbons along a path (roads, lines, kerbs, walls).
//
// Winding: seen from the side a face's normal points to, its corners go clockwise, the usual rule of a
// left-handed frame; for a triangle (a, b, c) the outward normal is cross(b − a, c − a). The builders
// keep to it so that back faces can be culled.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace pr {

/// Triangles with per-vertex normals, colours and optional texture coordinates.
struct Mesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;      // empty, or one per position
    std::vector<Vec4> colors;       // empty (white), or one per position
    std::vector<Vec2> uvs;          // empty, or one per position
    std::vector<uint32_t> indices;  // triangles; empty = consecutive triples of positions
    /// A hint that the mesh changes often (road previews, trails); the renderer picks a dynamic buffer.
    bool dynamic = false;

    /// Tells the renderer to upload the mesh again; call after editing the arrays.
    void markChanged() { ++version_; }
    uint64_t version() const { return version_; }
    /// Number of triangles.
    size_t triangleCount() const { return (indices.empty() ? positions.size() : indices.size()) / 3; }
    /// True when the optional arrays are empty or as long as positions and every index is in range.
    bool valid() const;
    /// Centre and radius of a sphere around every position (the renderer culls with it).
    void bounds(Vec3& center, float& radius) const;
    /// Appends another mesh transformed by `m` (merging parts saves draw calls).
    void append(const Mesh& other, const Mat4& m = Mat4(1.0f));
    void clear();

  private:
    uint64_t version_ = 0;
};

/// An 8-bit picture, rows from the top: RGBA, or one channel of coverage drawn as white with that alpha
/// (font atlases).
struct Texture {
    int width = 0, height = 0;
    int channels = 4;             // 4 or 1
    std::vector<uint8_t> pixels;  // width × height × channels
    /// Linear filtering (false: nearest, for pixel-art and the UI's crisp pictures).
    bool smooth = true;
    /// Repeats outside 0..1 (false: clamps to the edge).
    bool repeat = true;
    /// A picture a camera draws into (Camera::targetTexture): its pixels live on the GPU only (`pixels`
    /// stays empty) and its rows run from the bottom, as OpenGL draws them.
    bool renderTarget = false;

    void markChanged() { ++version_; }
    uint64_t version() const { return version_; }
    /// A texture of one colour.
    static std::shared_ptr<Texture> solid(int width, int height, const Vec4& color);
    /// A render target of this size (at least 1 × 1) for a camera to draw into.
    static std::shared_ptr<Texture> target(int width, int height);
    /// A checkerboard of two colours with cells of `cell` pixels.
    static std::shared_ptr<Texture> checker(int width, int height, int cell, const Vec4& a, const Vec4& b);

  private:
    uint64_t version_ = 0;
};

/// How a surface looks: colour × vertex colour × texture, lit by the sun and ambient or unlit.
struct Material {
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    bool lit = true;
    std::shared_ptr<Texture> texture;  // null: none
    /// Blended with what is behind it (drawn after opaque surfaces, far to near, without depth writes).
    bool transparent = false;
    /// Adds its colour to what is behind it (glows); implies transparent.
    bool additive = false;
    /// Draws both sides of each face.
    bool doubleSided = false;
    /// Fades into the fog with distance.
    bool fog = true;
    /// Pulls the surface towards the camera in depth (decals and shadows on the road); 0 = none.
    float depthOffset = 0.0f;
    /// A blob-shadow decal: drawn only at quality levels without a shadow map.
    bool shadowDecal = false;
    /// Surface detail multiplied into the colour at quality levels with surfaces (a detail texture's
    /// mid-grey, 128, leaves the colour as it is; see surfaceDetail in surfaces.h). Null: none.
    std::shared_ptr<Texture> detail;
    /// Detail repeats per unit: of the mesh's texture coordinates, or of the world's x and z.
    float detailScale = 1.0f;
    bool detailInWorld = false;
    /// Sun highlight on lit surfaces: strength (0 = matt) and tightness.
    float specular = 0.0f;
    float shininess = 32.0f;
    /// On an opaque lit material, vertex alpha picks the finish of each part: 1 paint, about 0.5 glass
    /// (the sky's reflection and a sharp highlight), 0 a lamp (unlit, full colour). Cars use it to keep
    /// one mesh per body.
    bool alphaPicksFinish = false;
    /// Water: a moving sheen and the sky's reflection at grazing angles.
    bool water = false;

    /// A material of one colour.
    static std::shared_ptr<Material> make(const Vec4& color, bool lit = true);
    /// A soft dark decal for blob shadows: vertex alpha, unlit, transparent, drawn over the ground.
    static std::shared_ptr<Material> shadow();
};

// ---- Procedural builders: each appends to a mesh and returns it ---------------------------------------

/// Appends one quad (two triangles) with a flat normal; the corners go clockwise seen from the front.
Mesh& addQuad(Mesh& m, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec4& color);
/// Appends a box of `size` centred at `center`, turned by `rotation`, with flat faces.
Mesh& addBox(Mesh& m, const Vec3& center, const Vec3& size, const Vec4& color,
             const Quat& rotation = kQuatIdentity);
/// Appends a closed cylinder along `axis` (normalised here) centred at `center`: smooth side, flat caps.
Mesh& addCylinder(Mesh& m, const Vec3& center, const Vec3& axis, float radius, float length, int segments,
                  const Vec4& sideColor, const Vec4& capColor);
/// Appends a wheel turning about local x: a tyre with a lighter hub face on both sides.
Mesh& addWheel(Mesh& m, const Vec3& center, float radius, float width, const Vec4& tyreColor,
               const Vec4& hubColor, int segments = 14);
/// Appends a flat rectangle facing up (+y), `size` along x and z, split into cells for smoother fog.
Mesh& addPlane(Mesh& m, const Vec3& center, const Vec2& size, const Vec4& color, int cells = 1,
               float uvScale = 1.0f);
/// Appends a soft elliptical disc facing up: `opacity` black at the centre fading to clear at the rim.
/// Use with Material::shadow() under a car.
Mesh& addBlobShadow(Mesh& m, const Vec3& center, const Vec2& size, float opacity = 0.45f, int segments = 20);

/// A cross-section point of an extrusion: `side` to the right of the path, `up` above it.
struct ProfilePoint {
    float side = 0.0f;
    float up = 0.0f;
};

/// Appends a surface swept along a path of points. The path frame at each point has `forward` along the
/// path and `right` = cross(up, forward); `closed` joins the last point to the first. Each profile
/// segment (p[i], p[i+1]) becomes a strip facing to the right of the segment's direction in the
/// cross-section seen looking along the path: drawn from right to left it faces up, from top to bottom
/// it faces left. Texture u runs across the profile (its length), v along the path (length × vScale).
Mesh& addExtrusion(Mesh& m, const std::vector<Vec3>& path, const std::vector<ProfilePoint>& profile,
                   const Vec4& color, bool closed, float vScale = 1.0f, const Vec3& up = kVecUp);
/// Appends a flat strip facing up along a path: `width` wide, its middle `offset` to the right of the
/// path and `height` above it (roads, edge lines, start lines).
Mesh& addRibbon(Mesh& m, const std::vector<Vec3>& path, float width, const Vec4& color, bool closed,
                float offset = 0.0f, float height = 0.0f, float vScale = 1.0f);

}  // namespace pr
