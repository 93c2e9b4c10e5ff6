// The OpenGL side of the renderer.
//
// Sections: shaders · mesh and texture caches · the frame (cameras in depth order) · one camera
// (sky, opaque, transparent, particles) · the UI pass.

#include "platform/render/gl_backend.h"

#include "platform/render/gl_shaders.h"
#include "platform/render/mipmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace pr {

// ---- Shaders ----
// Written once for GLSL 3.30 core and GLSL ES 3.00: only the version line differs. The lit, shadow,
// sky and post shaders are in gl_shaders.h.

namespace {

// Positions arrive in world space, since drawParticles builds the quads on the CPU, so there is no
// model matrix.
const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
out vec2 vUv;
out vec4 vColor;
out float vDistance;
void main() {
    gl_Position = uViewProj * vec4(aPosition, 1.0);
    vUv = aUv;
    vColor = aColor;
    vDistance = length(aPosition - uCameraPos);
}
)";

// The quad's centre has r = 0 and full alpha; alpha reaches zero at r = 1, so the corners at about
// 1.41 vanish. uFog.w is 1 for additive particles and 0 for blended ones: additive ones lose their
// alpha in fog, while blended ones take on its colour.
const char* kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vDistance;
uniform vec4 uFog;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    // A soft round puff from the quad's corners.
    float r = length(vUv * 2.0 - 1.0);
    float a = vColor.a * (1.0 - smoothstep(0.45, 1.0, r));
    vec3 c = vColor.rgb;
    if (uFog.z > 0.5) {
        float f = clamp((vDistance - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
        c = mix(c, uFogColor, f);
        a *= 1.0 - f * uFog.w;
    }
    fragColor = vec4(c, a);
}
)";

// Turns pixels counted from the top left, y down, into clip space: (0, 0) becomes (-1, 1) and
// (width, height) becomes (1, -1).
const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

// One shader serves pictures and text: a font atlas reads as white with its coverage as alpha, so
// the vertex colour becomes the text colour.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTex, vUv);
}
)";

/// The final post pass's tone curve (kFinalFragment: the soft shoulder, then a touch more colour), for
/// the clear colours of a frame drawn without post passes in place of them.
Vec3 toneCurve(Vec3 c) {
    c = c / (Vec3(1.0f) + glm::max(c - Vec3(0.8f), Vec3(0.0f)) * 1.2f);
    const float l = glm::dot(c, Vec3(0.299f, 0.587f, 0.114f));
    return glm::clamp(glm::mix(Vec3(l), c, 1.04f), Vec3(0.0f), Vec3(1.0f));
}

}  // namespace

namespace {

/// The info log of a shader or program, for an error message.
std::string infoLog(GLuint id, bool program) {
    char log[1024] = {0};
    if (program)
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
    else
        glGetShaderInfoLog(id, sizeof log, nullptr, log);
    return log;
}

GLuint startShader(GLenum kind, const std::string& src) {
    GLuint s = glCreateShader(kind);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

}  // namespace

PendingProgram startProgram(const std::string& header, const char* vs, const char* fs) {
    PendingProgram p;
    p.vertex = startShader(GL_VERTEX_SHADER, header + vs);
    p.fragment = startShader(GL_FRAGMENT_SHADER, header + fs);
    p.program = glCreateProgram();
    glAttachShader(p.program, p.vertex);
    glAttachShader(p.program, p.fragment);
    glLinkProgram(p.program);
    return p;
}

GLuint finishProgram(PendingProgram& p, std::string& error) {
    GLint ok = 0;
    glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        // A shader that did not compile fails the link: its own log says more than the link's.
        GLint compiled = 0;
        for (GLuint s : {p.vertex, p.fragment}) {
            glGetShaderiv(s, GL_COMPILE_STATUS, &compiled);
            if (!compiled) {
                error = "shader: " + infoLog(s, false);
                break;
            }
        }
        if (compiled) error = "shader link: " + infoLog(p.program, true);
        glDeleteProgram(p.program);
        p.program = 0;
    }
    glDeleteShader(p.vertex);
    glDeleteShader(p.fragment);
    p.vertex = p.fragment = 0;
    const GLuint program = p.program;
    p.program = 0;
    return program;
}

GLuint linkProgram(const std::string& header, const char* vs, const char* fs, std::string& error) {
    PendingProgram p = startProgram(header, vs, fs);
    return finishProgram(p, error);
}

// The six planes (a, b, c, d with inward normals) of a view-projection matrix's frustum.
void frustumPlanes(const Mat4& m, Vec4 planes[6]) {
    // GLM indexes columns first, so a row has to be gathered across the four columns.
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Each plane is one clip condition: -w <= x gives r3 + r0 and x <= w gives r3 - r0, then the
    // same for y and z. The z pair relies on the -1 to 1 depth range that Camera::projectionMatrix
    // produces.
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    for (int i = 0; i < 6; ++i) {
        // With unit normals the plane equation gives a true distance, which sphereVisible compares
        // with a radius.
        float len = glm::length(Vec3(planes[i]));
        if (len > 0.0f) planes[i] /= len;
    }
}

GlBackend::GlBackend() {
    gles_ = !gl::isDesktop();
    defaultMaterial_ = std::make_shared<Material>();
    if (!buildPrograms()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetIntegerv(GL_SAMPLES, &windowSamples_);
    // Anisotropic filtering where the driver has it, except on software rasterisers (llvmpipe,
    // softpipe, SwiftShader): there it costs many times a plain mipmapped read for little gain, and
    // grazing views of a detailed ground made frames take seconds.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool software = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                                       std::strstr(renderer, "SwiftShader"));
    // Mesa's software drivers run the vertex stage inside the draw call, on this thread.
    verticesTakenAtDraw_ = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
    if (!software && (gl::hasExtension("GL_EXT_texture_filter_anisotropic") ||
                      gl::hasExtension("GL_ARB_texture_filter_anisotropic")))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy_);
    glGenVertexArrays(1, &emptyVao_);
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Particles: position, uv, colour interleaved. UI: the same minus one coordinate.
    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    auto attrib = [](GLuint loc, GLint n, size_t stride, size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, GLsizei(stride),
                              reinterpret_cast<const void*>(offset));
    };
    attrib(0, 3, sizeof(ParticleVertex), offsetof(ParticleVertex, position));
    attrib(1, 2, sizeof(ParticleVertex), offsetof(ParticleVertex, uv));
    attrib(2, 4, sizeof(ParticleVertex), offsetof(ParticleVertex, color));
    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    attrib(0, 2, sizeof(UiVertex), offsetof(UiVertex, position));
    attrib(1, 2, sizeof(UiVertex), offsetof(UiVertex, uv));
    attrib(2, 4, sizeof(UiVertex), offsetof(UiVertex, color));
    glBindVertexArray(0);
    items_.reserve(1024);
    transparent_.reserve(256);
    runs_.reserve(256);
}

GlBackend::~GlBackend() {
    for (auto& [key, g] : meshes_) {
        glDeleteBuffers(4, g.vbo);
        glDeleteBuffers(1, &g.ibo);
        glDeleteVertexArrays(1, &g.vao);
    }
    for (auto& [key, g] : textures_)
        freeTexture(g);
    GLuint buffers[2] = {particleVbo_, uiVbo_}, arrays[2] = {particleVao_, uiVao_};
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(2, arrays);
    glDeleteTextures(1, &white_);
    freePassTargets();
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    for (Program* p : {&lit_, &particle_, &ui_, &depth_, &sky_, &bright_, &blur_, &final_}) {
        if (p->id) glDeleteProgram(p->id);
        if (p->pending.program) {
            glDeleteProgram(p->pending.program);
            glDeleteShader(p->pending.vertex);
            glDeleteShader(p->pending.fragment);
        }
    }
}

bool GlBackend::buildPrograms() {
    // Each program is linked the first time a frame draws with it (useProgram): a page of interface
    // only (the boot screen's first frame) links the UI's alone, and a race's programs are linked by
    // the menu's first frame, long before a race. The UI's is linked here, so a context that cannot
    // build our shaders says so at once.
    header_ = gles_ ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    lit_.source = {shaders::kLitVertex, shaders::kLitFragment};
    particle_.source = {kParticleVertex, kParticleFragment};
    ui_.source = {kUiVertex, kUiFragment};
    setPassProgramSources();
    // Where the GL runs apart from the game (WebGL: the browser's GPU process), every program is
    // compiled and linked from here on, alongside the game's own start-up work; the first frame that
    // draws with one only asks how it went. Elsewhere asking at once costs nothing extra, and a program
    // no frame draws with is never built.
    if (kShadersBuildApart)
        for (Program* p : {&lit_, &particle_, &depth_, &sky_, &bright_, &blur_, &final_})
            p->pending = startProgram(header_, p->source.first, p->source.second);
    if (!link(ui_)) return false;
    if (kShadersBuildApart) glFlush();  // hands the queued compiles to the GPU process now
    return true;
}

bool GlBackend::link(Program& p) {
    if (p.id || p.failed) return p.id != 0;
    if (!p.pending.program) p.pending = startProgram(header_, p.source.first, p.source.second);
    p.id = finishProgram(p.pending, error_);
    if (!p.id) {
        p.failed = true;  // error_ says why; not tried again every frame
        return false;
    }
    auto u = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.model = u("uModel");
    p.normalMat = u("uNormalMat");
    p.viewProj = u("uViewProj");
    p.cameraPos = u("uCameraPos");
    p.color = u("uColor");
    p.lit = u("uLit");
    p.useFog = u("uUseFog");
    p.lightDir = u("uLightDir");
    p.lightColor = u("uLightColor");
    p.ambientSky = u("uAmbientSky");
    p.ambientGround = u("uAmbientGround");
    p.fog = u("uFog");
    p.fogColor = u("uFogColor");
    p.tex = u("uTex");
    p.screen = u("uScreen");
    p.shadowOn = u("uShadowOn");
    p.shadowMat = u("uShadowMat");
    p.shadowMap = u("uShadowMap");
    p.shadowMoving = u("uShadowMoving");
    p.shadowParams = u("uShadowParams");
    p.detailOn = u("uDetailOn");
    p.detail = u("uDetail");
    p.detailParams = u("uDetailParams");
    p.finish = u("uFinish");
    p.time = u("uTime");
    p.invViewProj = u("uInvViewProj");
    p.horizon = u("uHorizon");
    p.zenith = u("uZenith");
    p.clouds = u("uClouds");
    p.texel = u("uTexel");
    p.threshold = u("uThreshold");
    p.step = u("uStep");
    p.bloom = u("uBloom");
    p.post = u("uPost");
    return true;
}

bool GlBackend::useProgram(Program& p) {
    if (!link(p)) return false;
    glUseProgram(p.id);
    return true;
}

// ---- Mesh and texture caches ----

namespace {
template <class T>
bool sameOwner(const std::weak_ptr<T>& w, const std::shared_ptr<T>& s) {
    // Compares the owning control blocks, not the addresses. The weak pointer keeps its block
    // allocated after the object dies, so a new object at the same address still counts as
    // different.
    return !w.owner_before(s) && !s.owner_before(w);
}
}  // namespace

// Returns the mesh's GPU copy, uploaded again when its version has changed, or null when there is
// nothing to draw. The frame's items keep this pointer, so entries must stay in place until the
// frame is done.
GlBackend::GpuMesh* GlBackend::mesh(const std::shared_ptr<Mesh>& m) {
    auto [it, added] = meshes_.try_emplace(m.get());
    GpuMesh& g = it->second;
    if (added || !sameOwner(g.owner, m)) {
        // A new mesh, or a new one at a freed mesh's address: start over.
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(4, g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        g.owner = m;
        // A version that the mesh is not expected to have, so the check below uploads it.
        g.version = ~0ull;
    }
    if (g.version != m->version()) upload(g, *m);
    return g.drawable ? &g : nullptr;
}

void GlBackend::upload(GpuMesh& g, const Mesh& m) {
    g.version = m.version();
    g.drawable = m.valid() && !m.positions.empty();
    if (!g.drawable) return;
    GLenum usage = m.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBindVertexArray(g.vao);
    // A missing optional array is uploaded filled with its default: constant attribute values are not
    // part of a vertex array object, so they cannot be left to the context.
    auto array = [&](GLuint loc, GLuint vbo, GLint n, const auto& data, auto fallback) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        if (data.empty()) {
            std::vector<decltype(fallback)> filled(m.positions.size(), fallback);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(filled.size() * sizeof(fallback)), filled.data(), usage);
        } else {
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(data[0])), data.data(), usage);
        }
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, 0, nullptr);
    };
    array(0, g.vbo[0], 3, m.positions, Vec3(0.0f));
    array(1, g.vbo[1], 3, m.normals, Vec3(0.0f, 1.0f, 0.0f));
    array(2, g.vbo[2], 4, m.colors, Vec4(1.0f));
    array(3, g.vbo[3], 2, m.uvs, Vec2(0.0f));
    // A large static mesh goes up cut into cells: its triangles reordered cell by cell.
    const bool cut = !m.dynamic && clusterMesh(m, g.parts);
    g.indexed = cut || !m.indices.empty();
    if (g.indexed) {
        const std::vector<uint32_t>& indices = cut ? g.parts.indices : m.indices;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                     usage);
        g.count = GLsizei(indices.size());
        g.parts.indices = {};  // uploaded; the cells and the triangles' order stay for drawing
    } else {
        g.count = GLsizei(m.positions.size());
    }
    glBindVertexArray(0);
    m.bounds(g.center, g.radius);
    g.triangles = int(m.triangleCount());
}

// Gives a usable texture name for any input, with white standing in for a null or empty picture.
// An upload leaves the texture bound, so callers get the name first and bind it afterwards.
GLuint GlBackend::texture(const std::shared_ptr<Texture>& t) {
    if (!t || t->width <= 0 || t->height <= 0) return white_;
    auto [it, added] = textures_.try_emplace(t.get());
    GpuTexture& g = it->second;
    if (added || !sameOwner(g.owner, t)) {
        if (!g.id) glGenTextures(1, &g.id);
        g.owner = t;
        g.version = ~0ull;
    }
    if (g.version != t->version()) upload(g, *t);
    return g.id;
}

// Framebuffer and depth buffer exist only for textures that bindTarget has used. Zeroing the names
// keeps a second call from deleting them again.
void GlBackend::freeTexture(GpuTexture& g) {
    glDeleteTextures(1, &g.id);
    if (g.fbo) glDeleteFramebuffers(1, &g.fbo);
    if (g.depth) glDeleteRenderbuffers(1, &g.depth);
    g.id = g.fbo = g.depth = 0;
}

// On success the texture's framebuffer stays bound for the caller to draw into. On failure after
// the framebuffer was set up, the screen is bound again, and drawFrame skips the camera.
bool GlBackend::bindTarget(const std::shared_ptr<Texture>& t) {
    if (!t || !t->renderTarget) return false;
    const GLuint id = texture(t);  // makes the colour storage at the right size
    GpuTexture& g = textures_[t.get()];
    if (!g.fbo) glGenFramebuffers(1, &g.fbo);
    if (!g.depth) glGenRenderbuffers(1, &g.depth);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
    // Set anew on each bind, so the depth buffer follows a change in the picture's size.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, g.width, g.height);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    return true;
}

void GlBackend::upload(GpuTexture& g, const Texture& t) {
    g.version = t.version();
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.width = t.width;
    g.height = t.height;
    if (t.renderTarget) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return;
    }
    bool single = t.channels == 1;
    size_t need = size_t(t.width) * size_t(t.height) * (single ? 1 : 4);
    if (t.pixels.size() < need) {
        const uint8_t magenta[4] = {255, 0, 255, 255};  // a visible mark for a malformed picture
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, magenta);
    } else if (single && !gl::hasTextureSwizzle()) {
        // WebGL 2 has no texture swizzle: the same white-with-coverage texels, spelt out, a whole texel
        // a store into memory nothing clears first (the glyph atlases are megabytes, made on a frame).
        std::unique_ptr<uint8_t[]> rgba(new uint8_t[need * 4]);
        for (size_t i = 0; i < need; ++i) {
            const uint8_t texel[4] = {255, 255, 255, t.pixels[i]};
            std::memcpy(rgba.get() + i * 4, texel, 4);
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.get());
    } else if (single) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t.width, t.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     t.pixels.data());
        // Coverage only: white, with the coverage as alpha.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.pixels.data());
    }
    // Smooth RGBA pictures get their smaller levels from the CPU (mipmaps.h says why).
    const bool mips = t.smooth && !single && t.pixels.size() >= need;
    if (mips) {
        const uint8_t* level = t.pixels.data();
        int w = t.width, h = t.height;
        for (int i = 1; w > 1 || h > 1; ++i) {
            std::vector<uint8_t>& next = mipScratch_[i % 2];
            halveRgba8(level, w, h, next);
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
            glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
            level = next.data();
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mips ? GL_LINEAR_MIPMAP_LINEAR : (t.smooth ? GL_LINEAR : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.smooth ? GL_LINEAR : GL_NEAREST);
    if (mips && anisotropy_ > 1.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy_, 8.0f));
    GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void GlBackend::sweep() {
    // Free what belonged to meshes and textures that no longer exist.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            glDeleteBuffers(4, it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            glDeleteVertexArrays(1, &it->second.vao);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            freeTexture(it->second);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlBackend::streamBuffer(GLuint vbo, GLsizeiptr bytes, const void* data, GLsizeiptr& capacity) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > capacity) {
        capacity = std::max<GLsizeiptr>(bytes, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_STREAM_DRAW);
    } else if (!verticesTakenAtDraw_) {
        // Orphan the old storage, which a GPU may still be reading. Mesa's software rasterisers have taken
        // what they need from it during the draw call: there new storage would only cost an allocation.
        glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
}

// ---- The frame ----

void GlBackend::drawFrame(RenderWorld& world, const RenderSettings& settings, const QualityLevel& quality,
                          const UiDraw& ui, int width, int height, RenderStats& stats, float time) {
    stats = RenderStats{};
    if (!ok() || width <= 0 || height <= 0) return;
    quality_ = quality;
    time_ = time;
    if (++frames_ % 120 == 0) sweep();

    // Everything drawable, once per frame: the world matrix and bounds do not depend on the camera.
    items_.clear();
    for (const MeshRenderer* r : world.meshes) {
        if (!r->mesh) continue;
        GpuMesh* g = mesh(r->mesh);
        if (!g) continue;
        Item it;
        it.renderer = r;
        it.mesh = g;
        it.material = r->material ? r->material.get() : defaultMaterial_.get();
        if (it.material->shadowDecal && !quality.blobShadows) continue;
        it.count = g->count;
        it.triangles = g->triangles;
        if (r->scenery && quality.sceneryDensity < 1.0f) {
            const int keep = int(float(g->triangles) * std::max(quality.sceneryDensity, 0.0f));
            it.count = GLsizei(keep * 3);
            it.triangles = keep;
            if (keep == 0) continue;
        }
        it.model = r->transform().localToWorldMatrix();
        it.center = Vec3(it.model * Vec4(g->center, 1.0f));
        float s = std::max(
            {glm::length(Vec3(it.model[0])), glm::length(Vec3(it.model[1])), glm::length(Vec3(it.model[2]))});
        it.radius = g->radius * s;
        it.scale = s;
        it.distant = r->distantMesh && r->distantFrom > 0.0f ? mesh(r->distantMesh) : nullptr;
        // Sooner at the levels with a shorter view; a longer view does not make small detail larger.
        const float distantFrom = r->distantFrom * std::clamp(quality.drawDistance, 0.01f, 1.0f);
        it.distantFrom2 = distantFrom * distantFrom;
        it.layerBit = 1u << (unsigned(r->gameObject().layer()) & 31u);
        items_.push_back(it);
    }

    if (quality.shadowMap) stationarySignature_ = stationaryCasters();

    FrameLight light;
    Vec3 dir = settings.defaultLightDirection;
    light.color = settings.defaultLightColor * settings.defaultLightIntensity;
    if (!world.lights.empty()) {
        const DirectionalLight* l = world.lights.front();
        dir = l->transform().forward();
        light.color = l->color * l->intensity;
    }
    light.toLight = -safeNormalize(dir);
    if (light.toLight == kVecZero) light.toLight = kVecUp;

    // Cameras in depth order; equal depths keep the order they were enabled in.
    // (An insertion sort: stable, in place, and there are only a few cameras.)
    cameras_.assign(world.cameras.begin(), world.cameras.end());
    for (size_t i = 1; i < cameras_.size(); ++i)
        for (size_t j = i; j > 0 && cameras_[j]->depth < cameras_[j - 1]->depth; --j)
            std::swap(cameras_[j], cameras_[j - 1]);

    // A frame of nothing but flat clears (a page of interface only: the boot screen, the loading pages)
    // needs no shadow map and no post passes. Over flat colours no brighter than the bloom's threshold
    // the passes change nothing but the colours' tone curve, which the clears then get here instead
    // (exact but for a split screen's seam, which smoothing would soften by a pixel).
    bool onlyClears = items_.empty() && world.effects.empty();
    for (const Camera* cam : cameras_)
        onlyClears = onlyClears && !(cam->skyDome && cam->clearsColor) &&
                     (cam->targetTexture || !cam->clearsColor ||
                      std::max({cam->clearColor.r, cam->clearColor.g, cam->clearColor.b}) <= kBloomThreshold);
    toneClears_ = onlyClears && quality.bloom;
    // The screen's cameras draw into the scene picture when post passes follow: a bloom, or smoothing
    // where the window has no multisampling of its own.
    const bool post = !onlyClears && (quality.bloom || (quality.antiAliasing && windowSamples_ == 0));
    const bool toScene = post && ensureTarget(scene_, width, height, true);
    const GLuint screenFbo = toScene ? scene_.fbo : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    // Where no camera draws the screen is black.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // OpenGL ES always resolves a multisampled surface; desktop OpenGL can switch it per frame.
#if defined(GL_MULTISAMPLE)
    if (!gles_) {
        if (quality.antiAliasing && !toScene)
            glEnable(GL_MULTISAMPLE);
        else
            glDisable(GL_MULTISAMPLE);
    }
#endif
    glFrontFace(GL_CW);  // our left-handed frame: front faces run clockwise on screen
    // Cameras that draw into pictures first, so the screen's UI can show them this frame.
    for (const Camera* cam : cameras_) {
        if (!cam->targetTexture) continue;
        if (bindTarget(cam->targetTexture)) {
            GLint fbo = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
            drawCamera(*cam, world, settings, light, cam->targetTexture->width, cam->targetTexture->height,
                       GLuint(fbo), stats);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, screenFbo);
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    for (const Camera* cam : cameras_)
        if (!cam->targetTexture) drawCamera(*cam, world, settings, light, width, height, screenFbo, stats);
    if (toScene) drawPost(width, height, stats);
    drawUi(ui, width, height, stats);
    glBindVertexArray(0);
    // WebGL's getError waits for the GPU process to finish the frame's commands: ask only now and then,
    // and not on the first frame, which would wait for the start-up's shader builds and uploads too.
    if (++frameCount_ % gl::kErrorCheckInterval == 0)
        for (GLenum e = glGetError(); e != GL_NO_ERROR && stats.glErrors < 16; e = glGetError())
            ++stats.glErrors;
}

// ---- One camera ----

void GlBackend::drawCamera(const Camera& cam, const RenderWorld& world, const RenderSettings& settings,
                           const FrameLight& light, int width, int height, GLuint targetFbo, RenderStats& stats) {
    // A camera that draws into a picture fills all of it.
    ViewportPixels area = cam.targetTexture ? ViewportPixels{{0, 0, width, height}, {0, 0, width, height}}
                                            : cam.drawArea(width, height);
    if (area.visible.empty() || area.full.empty()) return;
    ++stats.cameras;
    const float aspect = float(area.full.width) / float(area.full.height);
    const int shadows = quality_.shadowMap && !items_.empty() ? drawShadowMap(cam, aspect, light, stats) : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    glViewport(area.full.x, area.full.y, area.full.width, area.full.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.visible.x, area.visible.y, area.visible.width, area.visible.height);
    glDepthMask(GL_TRUE);
    GLbitfield clearBits = GL_DEPTH_BUFFER_BIT;
    if (cam.clearsColor) {
        const Vec3 clear = toneClears_ && !cam.targetTexture ? toneCurve(Vec3(cam.clearColor)) : Vec3(cam.clearColor);
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        clearBits |= GL_COLOR_BUFFER_BIT;
    }
    glClear(clearBits);

    Mat4 view = cam.viewMatrix();
    const float reach = std::max(quality_.drawDistance, 0.01f);
    Mat4 viewProj = cam.projectionMatrix(aspect, reach) * view;
    Vec3 camPos = cam.transform().position();
    Vec4 planes[6];
    frustumPlanes(viewProj, planes);
    Vec3 fogColor = settings.fogUsesClearColor ? Vec3(cam.clearColor) : settings.fogColor;
    Vec4 fog{settings.fogStart * reach, settings.fogEnd * reach, settings.fog ? 1.0f : 0.0f, 1.0f};
    // Past the fog's end a fogged surface has the sky's own colour: nothing of it would show.
    fogFrom_ = camPos;
    fogHides_ = settings.fog && settings.fogUsesClearColor && cam.clearsColor ? std::max(fog.y, 0.0f) : 0.0f;

    // A camera with nothing of the world to draw (a page of interface) is done with its clear.
    if (items_.empty() && world.effects.empty() && !(cam.skyDome && cam.clearsColor)) return;
    if (!useProgram(lit_)) return;
    // Where a unit spans fewer than kSceneryFullPixelsPerUnit pixels of this view's height.
    const float tanHalf = std::tan(0.5f * glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)));
    sceneryReach_ = float(area.full.height) / (2.0f * tanHalf * kSceneryFullPixelsPerUnit);
    glUniformMatrix4fv(lit_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(lit_.cameraPos, 1, glm::value_ptr(camPos));
    glUniform3fv(lit_.lightDir, 1, glm::value_ptr(light.toLight));
    glUniform3fv(lit_.lightColor, 1, glm::value_ptr(light.color));
    glUniform3fv(lit_.ambientSky, 1, glm::value_ptr(settings.ambientSky));
    glUniform3fv(lit_.ambientGround, 1, glm::value_ptr(settings.ambientGround));
    glUniform4fv(lit_.fog, 1, glm::value_ptr(fog));
    glUniform3fv(lit_.fogColor, 1, glm::value_ptr(fogColor));
    glUniform1i(lit_.tex, 0);
    glUniform1i(lit_.shadowMap, 1);
    glUniform1i(lit_.shadowMoving, 3);
    glUniform1i(lit_.detail, 2);
    glUniform1f(lit_.time, time_);
    glUniform1i(lit_.shadowOn, shadows);
    if (shadows) {
        const float fadeEnd = quality_.shadowDistance;
        glUniformMatrix4fv(lit_.shadowMat, 1, GL_FALSE, glm::value_ptr(shadowMat_));
        glUniform4f(lit_.shadowParams, shadowTexel_, shadowBias_, 0.8f * fadeEnd, fadeEnd);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, stationaryShadowTex_);
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);  // read only with 2, yet a shadow sampler wants a depth map bound
    }
    glActiveTexture(GL_TEXTURE0);

    // Opaque surfaces in any order; transparent ones after them, far to near.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    transparent_.clear();
    Vec3 camForward = cam.transform().forward();
    for (const Item& it : items_) {
        if (!(cam.cullingMask & it.layerBit)) continue;
        if (!sphereInside(planes, it.center, it.radius)) {
            ++stats.meshesCulled;
            continue;
        }
        if (it.material->transparent || it.material->additive) {
            transparent_.push_back({&it, glm::dot(it.center - camPos, camForward)});
            continue;
        }
        drawItem(forCamera(it, camPos), planes, stats);
    }
    if (cam.skyDome && cam.clearsColor) drawSky(cam, viewProj, settings, light, stats);
    std::sort(transparent_.begin(), transparent_.end(),
              [](const SortedItem& a, const SortedItem& b) { return a.depth > b.depth; });
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (const SortedItem& s : transparent_) {
        if (s.item->material->additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        drawItem(forCamera(*s.item, camPos), planes, stats);
    }
    fogHides_ = 0.0f;
    sceneryReach_ = 0.0f;
    drawParticles(cam, world, view, viewProj, fog, fogColor, stats);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
}

GlBackend::Item GlBackend::forCamera(const Item& it, const Vec3& from) {
    if (!it.distant) return it;
    const Vec3 d = it.center - from;
    if (glm::dot(d, d) < it.distantFrom2) return it;
    Item far = it;
    far.mesh = it.distant;
    far.count = it.distant->count;
    far.triangles = it.distant->triangles;
    return far;
}

void GlBackend::visibleRuns(const Item& it, const Vec4 planes[6]) {
    runs_.clear();
    const bool fogged = fogHides_ > 0.0f && it.material->fog && !it.material->water;  // water keeps some colour
    auto hidden = [&](const Vec3& c, float r) { return fogged && glm::length(c - fogFrom_) - r > fogHides_; };
    const ClusteredMesh& parts = it.mesh->parts;
    if (parts.clusters.empty()) {
        if (!hidden(it.center, it.radius)) runs_.push_back({0, it.count, it.triangles});
        return;
    }
    // The scenery share is the mesh's first `keep` triangles: in each cell a leading run of its own.
    // Far from the camera, where its items are a few pixels high, a scenery cell draws less of its share,
    // in proportion to how large a unit looks there: the items thin out evenly with the distance (one by
    // one as a cell comes nearer, not a cell at a time), as the lower quality levels thin them everywhere.
    const bool thins = it.renderer->scenery && it.renderer->sceneryThinsFar && sceneryReach_ > 0.0f;
    const uint32_t keep = uint32_t(it.triangles), all = uint32_t(it.mesh->triangles);
    // Each cell's box in the world (the model's axes may turn it: the box round the turned box).
    const glm::mat3 axes = glm::mat3(it.model);
    const glm::mat3 spread(glm::abs(axes[0]), glm::abs(axes[1]), glm::abs(axes[2]));
    for (const MeshCluster& c : parts.clusters) {
        const Vec3 center = Vec3(it.model * Vec4(c.center, 1.0f));
        const float radius = c.radius * it.scale;
        if (!boxInside(planes, center, spread * c.half) || hidden(center, radius)) continue;
        uint32_t cellKeep = keep;
        if (thins) {
            const float beyond = glm::length(center - fogFrom_) - radius;
            if (beyond > sceneryReach_)
                cellKeep = uint32_t(float(keep) * std::max(sceneryReach_ / beyond, kSceneryFarShare));
        }
        const GLsizei count = cellKeep >= all ? GLsizei(c.count) : GLsizei(3 * leadingTriangles(parts, c, cellKeep));
        if (count == 0) continue;
        // A cell's run starts where the cell does: it joins the run of a whole cell just before it.
        if (!runs_.empty() && runs_.back().first + runs_.back().count == GLsizei(c.first)) {
            runs_.back().count += count;
            runs_.back().triangles += count / 3;
        } else {
            runs_.push_back({GLsizei(c.first), count, count / 3});
        }
    }
}

void GlBackend::submitRuns(const Item& it, RenderStats& stats) {
    for (const Run& r : runs_) {
        if (it.mesh->indexed)
            glDrawElements(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(size_t(r.first) * sizeof(uint32_t)));
        else
            glDrawArrays(GL_TRIANGLES, r.first, r.count);
        ++stats.drawCalls;
    }
}

void GlBackend::drawItem(const Item& it, const Vec4 planes[6], RenderStats& stats) {
    visibleRuns(it, planes);
    if (runs_.empty()) {
        ++stats.meshesCulled;
        return;
    }
    const Material& m = *it.material;
    if (m.doubleSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    if (m.depthOffset != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-m.depthOffset, -m.depthOffset);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(it.model));
    glUniformMatrix4fv(lit_.model, 1, GL_FALSE, glm::value_ptr(it.model));
    glUniformMatrix3fv(lit_.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
    glUniform4fv(lit_.color, 1, glm::value_ptr(m.color));
    glUniform1i(lit_.lit, m.lit ? 1 : 0);
    glUniform1i(lit_.useFog, m.fog ? 1 : 0);
    glUniform4f(lit_.finish, m.specular, std::max(m.shininess, 1.0f), m.alphaPicksFinish ? 1.0f : 0.0f,
                m.water ? 1.0f : 0.0f);
    const bool detail = quality_.surfaceDetail && m.detail;
    glUniform1i(lit_.detailOn, detail ? 1 : 0);
    if (detail) {
        glUniform2f(lit_.detailParams, m.detailScale, m.detailInWorld ? 1.0f : 0.0f);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, texture(m.detail));
        glActiveTexture(GL_TEXTURE0);
    }
    glBindTexture(GL_TEXTURE_2D, texture(m.texture));
    glBindVertexArray(it.mesh->vao);
    submitRuns(it, stats);
    stats.meshesDrawn += int(runs_.size());
    for (const Run& r : runs_)
        stats.triangles += r.triangles;
}

void GlBackend::drawParticles(const Camera& cam, const RenderWorld& world, const Mat4& view,
                              const Mat4& viewProj, const Vec4& fog, const Vec3& fogColor,
                              RenderStats& stats) {
    particleVerts_[0].clear();
    particleVerts_[1].clear();
    // Billboards face the camera: its right and up axes in world space are the view matrix's rows.
    Vec3 right{view[0][0], view[1][0], view[2][0]};
    Vec3 up{view[0][1], view[1][1], view[2][1]};
    for (const ParticleEffect* fx : world.effects) {
        if (!(cam.cullingMask & (1u << (unsigned(fx->gameObject().layer()) & 31u)))) continue;
        const ParticleSettings& s = fx->settings;
        auto& out = particleVerts_[s.additive ? 1 : 0];
        // A density below 1 draws an even share of the particles (every one at 1).
        float share = 1.0f - 1e-4f;
        for (const Particle& p : fx->particles()) {
            share += quality_.particleDensity;
            if (share < 1.0f) continue;
            share -= 1.0f;
            float t = clamp01(p.age / p.lifetime);
            float half = 0.5f * (s.startSize + (s.endSize - s.startSize) * t);
            Vec4 c = s.startColor + (s.endColor - s.startColor) * t;
            Vec3 r = right * half, u = up * half;
            ParticleVertex a{p.position - r - u, {0, 0}, c}, b{p.position + r - u, {1, 0}, c};
            ParticleVertex d{p.position - r + u, {0, 1}, c}, e{p.position + r + u, {1, 1}, c};
            out.insert(out.end(), {a, b, e, a, e, d});
        }
    }
    if (particleVerts_[0].empty() && particleVerts_[1].empty()) return;
    if (!useProgram(particle_)) return;
    glUniformMatrix4fv(particle_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    Vec3 camPos = cam.transform().position();
    glUniform3fv(particle_.cameraPos, 1, glm::value_ptr(camPos));
    // Additive particles fade out in fog instead of tinting it.
    glUniform3fv(particle_.fogColor, 1, glm::value_ptr(fogColor));
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBindVertexArray(particleVao_);
    for (int k = 0; k < 2; ++k) {
        auto& verts = particleVerts_[k];
        if (verts.empty()) continue;
        Vec4 f{fog.x, fog.y, fog.z, k == 1 ? 1.0f : 0.0f};
        glUniform4fv(particle_.fog, 1, glm::value_ptr(f));
        if (k == 0)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        streamBuffer(particleVbo_, GLsizeiptr(verts.size() * sizeof(ParticleVertex)), verts.data(),
                     particleCapacity_);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
        ++stats.drawCalls;
        stats.particles += int(verts.size() / 6);
    }
    glUseProgram(lit_.id);
}

// ---- The UI pass ----

void GlBackend::drawUi(const UiDraw& ui, int width, int height, RenderStats& stats) {
    const auto& verts = ui.vertices();
    if (verts.empty()) return;
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    if (!useProgram(ui_)) return;
    glUniform2f(ui_.screen, float(width), float(height));
    glUniform1i(ui_.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao_);
    streamBuffer(uiVbo_, GLsizeiptr(verts.size() * sizeof(UiVertex)), verts.data(), uiCapacity_);
    for (const UiBatch& b : ui.batches()) {
        glBindTexture(GL_TEXTURE_2D, texture(b.texture));
        glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
        ++stats.drawCalls;
    }
    stats.uiQuads = ui.quadCount();
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace pr
