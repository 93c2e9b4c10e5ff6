#pragma once
// Inside the render module: the OpenGL side of the renderer. Shader programs, the caches that hold
// uploaded meshes and textures (found by the CPU object's address and checked against its owner, so a
// reused address is never mistaken for the old object), and the drawing of one frame: per camera the
// sun's shadow map, the opaque meshes, the sky dome, transparent meshes and particles; then the post
// passes (edge smoothing, bloom, tone curve) and the UI. gl_backend.cpp holds the frame and the
// caches, gl_frame_passes.cpp the shadow map, the sky and the post passes.

#include "platform/render/gl.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/render/mesh_clusters.h"
#include "platform/render/render.h"
#include "platform/render/render_world.h"

namespace pr {

/// Compiles and links a vertex and a fragment shader behind `header` (the dialect's version line); 0 and
/// `error` set when either fails.
GLuint linkProgram(const std::string& header, const char* vs, const char* fs, std::string& error);
/// A program whose compile and link are issued but not yet asked about (the GL may still be at them).
struct PendingProgram {
    GLuint program = 0, vertex = 0, fragment = 0;
};
/// Issues the compile of both shaders and the link, asking nothing (nothing waits for the GL).
PendingProgram startProgram(const std::string& header, const char* vs, const char* fs);
/// The linked program of `p` (waiting for the GL if it is not done), or 0 with `error` saying why.
/// Either way `p` is spent (its shaders freed).
GLuint finishProgram(PendingProgram& p, std::string& error);
/// True where the GL does its work apart from the calling thread and its status queries wait for it
/// (WebGL, whose commands run in the browser's GPU process): programs are then started early.
#if defined(__EMSCRIPTEN__)
inline constexpr bool kShadersBuildApart = true;
#else
inline constexpr bool kShadersBuildApart = false;
#endif
/// The six planes (a, b, c, d with inward normals, normalised) of a view-projection matrix's box.
void frustumPlanes(const Mat4& m, Vec4 planes[6]);
/// True when a sphere reaches inside all six planes.
inline bool sphereInside(const Vec4 planes[6], const Vec3& c, float r) {
    for (int i = 0; i < 6; ++i)
        if (glm::dot(Vec3(planes[i]), c) + planes[i].w < -r) return false;
    return true;
}

/// True when a box (centre, half extents along the world's axes) reaches inside all six planes.
inline bool boxInside(const Vec4 planes[6], const Vec3& c, const Vec3& half) {
    for (int i = 0; i < 6; ++i) {
        const Vec3 n(planes[i]);
        if (glm::dot(n, c) + planes[i].w < -glm::dot(glm::abs(n), half)) return false;
    }
    return true;
}

/// The OpenGL state of one renderer; needs the window's context current.
class GlBackend {
  public:
    GlBackend();
    ~GlBackend();
    /// False once a shader program could not be built (error() says why); what needs it is not drawn.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    /// Draws every camera of the world in depth order, then the UI, into the default framebuffer.
    void drawFrame(RenderWorld& world, const RenderSettings& settings, const QualityLevel& quality, const UiDraw& ui, int width,
                   int height, RenderStats& stats, float time = 0.0f);

    /// The bloom's bright pass keeps what is brighter than this (the largest channel, 0..1).
    static constexpr float kBloomThreshold = 0.8f;

  private:
    struct Program {
        GLuint id = 0;
        std::pair<const char*, const char*> source{nullptr, nullptr};  // vertex, fragment (behind header_)
        bool failed = false;  // linking was tried and failed
        PendingProgram pending;  // started, not yet asked about
        GLint model = -1, normalMat = -1, viewProj = -1, cameraPos = -1, color = -1, lit = -1, useFog = -1;
        GLint lightDir = -1, lightColor = -1, ambientSky = -1, ambientGround = -1, fog = -1, fogColor = -1;
        GLint tex = -1, screen = -1;
        GLint shadowOn = -1, shadowMat = -1, shadowMap = -1, shadowParams = -1, shadowMoving = -1;
        GLint detailOn = -1, detail = -1, detailParams = -1, finish = -1, time = -1;
        GLint invViewProj = -1, horizon = -1, zenith = -1, clouds = -1;
        GLint texel = -1, threshold = -1, step = -1, bloom = -1, post = -1;
    };
    struct GpuMesh {
        std::weak_ptr<Mesh> owner;
        uint64_t version = ~0ull;
        GLuint vao = 0, ibo = 0;
        GLuint vbo[4] = {0, 0, 0, 0};  // positions, normals, colours, uvs
        GLsizei count = 0;
        bool indexed = false;
        bool drawable = false;
        Vec3 center{0.0f};
        float radius = 0.0f;
        int triangles = 0;
        /// A large mesh cut into cells (mesh_clusters.h; its index list is what was uploaded), else empty.
        ClusteredMesh parts;
    };
    struct GpuTexture {
        std::weak_ptr<Texture> owner;
        uint64_t version = ~0ull;
        GLuint id = 0;
        GLuint fbo = 0, depth = 0;  // render targets: the framebuffer and its depth buffer
        int width = 0, height = 0;
    };
    struct Item {
        const MeshRenderer* renderer;
        GpuMesh* mesh;
        const Material* material;
        Mat4 model;
        Vec3 center;  // world bounding sphere
        float radius;
        float scale;  // the largest axis scale of the model matrix (for the cells' spheres)
        GpuMesh* distant;      // MeshRenderer::distantMesh, or null
        float distantFrom2;    // the squared distance from which cameras draw it
        uint32_t layerBit;
        GLsizei count;  // vertices or indices to draw (a scenery mesh may draw a leading share)
        int triangles;
    };
    /// A run of a mesh's vertices or indices to draw with one call.
    struct Run {
        GLsizei first, count;
        int triangles;
    };
    struct SortedItem {
        const Item* item;
        float depth;
    };
    struct ParticleVertex {
        Vec3 position;
        Vec2 uv;
        Vec4 color;
    };
    struct FrameLight {
        Vec3 toLight, color;
    };
    /// A kept map of the stationary casters (gl_frame_passes.cpp): valid for this square, these casters
    /// and this culling mask.
    struct ShadowCache {
        GLuint fbo = 0, tex = 0;
        int size = 0;
        bool valid = false;
        Mat4 viewProj{0.0f};
        uint64_t signature = 0;
        uint32_t mask = 0;
        uint64_t usedFrame = ~0ull;
    };
    /// A colour picture with a depth buffer to draw into (the scene before the post passes, the bloom).
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };

    bool buildPrograms();
    /// Links `p` if it is not yet (its uniforms located); false when it cannot be (error() says why).
    bool link(Program& p);
    /// Links `p` when needed and makes it current; false (nothing made current) when it cannot be.
    bool useProgram(Program& p);
    GpuMesh* mesh(const std::shared_ptr<Mesh>& m);
    GLuint texture(const std::shared_ptr<Texture>& t);
    void upload(GpuMesh& g, const Mesh& m);
    void upload(GpuTexture& g, const Texture& t);
    /// Binds the framebuffer of a render target (made or resized as needed); false when it cannot be.
    bool bindTarget(const std::shared_ptr<Texture>& t);
    void freeTexture(GpuTexture& g);
    void sweep();
    void drawCamera(const Camera& cam, const RenderWorld& world, const RenderSettings& settings,
                    const FrameLight& light, int width, int height, GLuint targetFbo, RenderStats& stats);
    // gl_frame_passes.cpp
    void setPassProgramSources();
    void freePassTargets();
    /// Readies the camera's shadow maps: the stationary casters' (kept, or drawn again) and the moving
    /// casters' of this frame. 0: no shadow map this frame; 1: one map (stationaryShadowTex_) holds every
    /// caster; 2: the moving casters are in shadowTex_ as well.
    int drawShadowMap(const Camera& cam, float aspect, const FrameLight& light, RenderStats& stats);
    static bool castsShadow(const Item& it);
    /// A signature of every stationary caster this frame (which, what mesh version and share, where).
    uint64_t stationaryCasters() const;
    /// Binds and clears a shadow map's framebuffer and sets the depth pass's state; false when the depth
    /// program cannot be had.
    bool beginShadowTarget(GLuint fbo, int size, const Mat4& sunViewProj);
    /// Draws the stationary (or the moving) casters inside the planes; returns how many.
    int drawCasters(const Camera& cam, const Vec4 planes[6], bool stationary, RenderStats& stats);
    void drawSky(const Camera& cam, const Mat4& viewProj, const RenderSettings& settings, const FrameLight& light,
                 RenderStats& stats);
    /// Makes (or resizes) a colour target; `withDepth` adds a depth buffer.
    bool ensureTarget(Target& t, int width, int height, bool withDepth);
    /// From the scene target to the default framebuffer: smoothing, bloom and tone curve as the level asks.
    void drawPost(int width, int height, RenderStats& stats);
    /// The runs of `it` inside the planes into runs_: its whole count for a mesh in one piece, else the
    /// cells that are inside (each cut to the scenery share), neighbours joined; empty when none is.
    void visibleRuns(const Item& it, const Vec4 planes[6]);
    /// Submits runs_ of `it` (the mesh's vertex array bound); one draw call each.
    void submitRuns(const Item& it, RenderStats& stats);
    void drawItem(const Item& it, const Vec4 planes[6], RenderStats& stats);
    /// `it`, or `it` with its distant mesh for a camera at `from` far enough away.
    static Item forCamera(const Item& it, const Vec3& from);
    void drawParticles(const Camera& cam, const RenderWorld& world, const Mat4& view, const Mat4& viewProj,
                       const Vec4& fog, const Vec3& fogColor, RenderStats& stats);
    void drawUi(const UiDraw& ui, int width, int height, RenderStats& stats);
    QualityLevel quality_;  // the level of the frame being drawn
    void streamBuffer(GLuint vbo, GLsizeiptr bytes, const void* data, GLsizeiptr& capacity);

    std::string error_;
    std::string header_;  // the dialect's version line, before every shader
    bool gles_ = false;
    unsigned frameCount_ = 0;  // frames drawn, for the occasional error check
    int windowSamples_ = 0;
    float anisotropy_ = 0.0f;  // the most the driver allows (0: no anisotropic filtering)
    bool verticesTakenAtDraw_ = false;  // llvmpipe or softpipe: a streamed buffer may be overwritten at once
    float time_ = 0.0f;
    bool toneClears_ = false;  // this frame's screen clears take the post pass's tone curve (drawFrame says when)
    Program lit_, particle_, ui_, depth_, sky_, bright_, blur_, final_;
    GLuint emptyVao_ = 0;
    /// How far beyond the view's sphere, towards the sun, casters still reach into a map.
    static constexpr float kShadowCasterReach = 40.0f;
    /// A map's square moves in steps of its side / this (fitSunShadow's snap).
    static constexpr int kShadowSnapSteps = 16;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;  // the moving casters' map, drawn for each camera
    int shadowSize_ = 0;
    ShadowCache shadowCache_[4];  // one for each camera with shadows (more draw everything each frame)
    uint64_t stationarySignature_ = 0;
    GLuint stationaryShadowTex_ = 0;
    Mat4 shadowMat_{1.0f};
    float shadowTexel_ = 0.0f, shadowBias_ = 0.0f;
    Target scene_, bloomA_, bloomB_;
    GLuint white_ = 0;
    std::vector<uint8_t> mipScratch_[2];  // the level being made and the one it is made from
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const Texture*, GpuTexture> textures_;
    std::shared_ptr<Material> defaultMaterial_;
    uint64_t frames_ = 0;

    std::vector<Item> items_;
    std::vector<const Camera*> cameras_;
    std::vector<SortedItem> transparent_;
    std::vector<Run> runs_;
    /// The camera drawing now, and beyond what distance fog hides a fogged surface entirely (its colour
    /// is then the sky's, so it is left out); 0 while nothing is left out (shadow maps, no fog).
    Vec3 fogFrom_{0.0f};
    float fogHides_ = 0.0f;
    /// Distant scenery: for the camera drawing now, the distance (units) out to which a scenery mesh's
    /// cells draw their whole share; 0 while every cell does (shadow maps). See visibleRuns.
    float sceneryReach_ = 0.0f;
    /// A scenery cell draws its whole share while a unit there spans at least this many pixels of the
    /// view's height; farther off its share falls with the distance, to kSceneryFarShare at the least.
    static constexpr float kSceneryFullPixelsPerUnit = 20.0f;
    static constexpr float kSceneryFarShare = 0.25f;
    std::vector<ParticleVertex> particleVerts_[2];  // blended, additive
    GLuint particleVao_ = 0, particleVbo_ = 0;
    GLsizeiptr particleCapacity_ = 0;
    GLuint uiVao_ = 0, uiVbo_ = 0;
    GLsizeiptr uiCapacity_ = 0;
};

}  // namespace pr
