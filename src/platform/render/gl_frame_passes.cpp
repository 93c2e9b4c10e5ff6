// The frame's extra passes: the sun's shadow map for each camera, the sky dome and the post passes
// (edge smoothing, bloom and tone curve) from the scene picture to the window.
//
// Sections: programs and targets · the shadow map · the sky · post.

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl_backend.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/shadow_fit.h"

namespace pr {

// ---- Programs and targets ----

void GlBackend::setPassProgramSources() {
    depth_.source = {shaders::kDepthVertex, shaders::kDepthFragment};
    sky_.source = {shaders::kFullScreenVertex, shaders::kSkyFragment};
    bright_.source = {shaders::kFullScreenVertex, shaders::kBrightFragment};
    blur_.source = {shaders::kFullScreenVertex, shaders::kBlurFragment};
    final_.source = {shaders::kFullScreenVertex, shaders::kFinalFragment};
}

void GlBackend::freePassTargets() {
    for (Target* t : {&scene_, &bloomA_, &bloomB_}) {
        if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
        if (t->color) glDeleteTextures(1, &t->color);
        if (t->depth) glDeleteRenderbuffers(1, &t->depth);
        *t = Target{};
    }
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    shadowFbo_ = shadowTex_ = 0;
    shadowSize_ = 0;
    for (ShadowCache& c : shadowCache_) {
        if (c.fbo) glDeleteFramebuffers(1, &c.fbo);
        if (c.tex) glDeleteTextures(1, &c.tex);
        c = ShadowCache{};
    }
}

bool GlBackend::ensureTarget(Target& t, int width, int height, bool withDepth) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (t.fbo && t.width == width && t.height == height) return true;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.color);
        if (withDepth) glGenRenderbuffers(1, &t.depth);
    }
    t.width = width;
    t.height = height;
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (withDepth) {
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        // Without it the frame goes straight to the window, as at the levels without post passes.
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t = Target{};
    }
    return complete;
}

// ---- The shadow map ----
// Each camera's map is fitted to its view in coarse steps (fitSunShadow's snap), so while the camera
// moves within a step the map stays where it is. The stationary casters (the track, its scenery) are
// drawn into a map of their own that is kept while its square and those casters stay the same; only the
// moving casters (cars) are drawn every frame, into a second map over the same square, and the lit
// shader reads both. On a software rasteriser the casters' triangles are most of a shadow's cost.

namespace {

/// Makes or resizes a depth texture compared in the shader (sampler2DShadow, filtered for soft taps)
/// and its framebuffer; false when the framebuffer cannot be made.
bool makeShadowTarget(GLuint& fbo, GLuint& tex, int size) {
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenTextures(1, &tex);
    }
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    fbo = tex = 0;
    return false;
}

/// FNV-1a over raw bytes, for the stationary casters' signature.
void mix(uint64_t& h, const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
}

}  // namespace

bool GlBackend::castsShadow(const Item& it) {
    const Material& m = *it.material;
    return it.renderer->castsShadows && !m.transparent && !m.additive && !m.shadowDecal;
}

uint64_t GlBackend::stationaryCasters() const {
    uint64_t h = 1469598103934665603ull;
    for (const Item& it : items_) {
        if (!castsShadow(it) || !it.renderer->stationary) continue;
        const void* ids[2] = {it.renderer, it.mesh};
        mix(h, ids, sizeof ids);
        mix(h, &it.mesh->version, sizeof it.mesh->version);
        mix(h, &it.count, sizeof it.count);
        mix(h, &it.layerBit, sizeof it.layerBit);
        mix(h, &it.material->doubleSided, sizeof(bool));
        mix(h, &it.model, sizeof it.model);
    }
    return h;
}

int GlBackend::drawCasters(const Camera& cam, const Vec4 planes[6], bool stationary, RenderStats& stats) {
    int drawn = 0;
    bool culling = false;
    const Vec3 from = cam.transform().position();
    for (const Item& item : items_) {
        const Item it = forCamera(item, from);
        if (!castsShadow(it) || it.renderer->stationary != stationary) continue;
        if (!(cam.cullingMask & it.layerBit) || !sphereInside(planes, it.center, it.radius)) continue;
        visibleRuns(it, planes);
        if (runs_.empty()) continue;
        // Closed solids cast from their faces towards the sun alone: the nearest depth comes from those
        // anyway, and the rasteriser sets up half the triangles. Double-sided parts cast from both sides.
        if (culling == it.material->doubleSided) {
            culling = !it.material->doubleSided;
            if (culling)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
        }
        glUniformMatrix4fv(depth_.model, 1, GL_FALSE, glm::value_ptr(it.model));
        glBindVertexArray(it.mesh->vao);
        submitRuns(it, stats);
        stats.shadowCasters += int(runs_.size());
        ++drawn;
    }
    return drawn;
}

bool GlBackend::beginShadowTarget(GLuint fbo, int size, const Mat4& sunViewProj) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size, size);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    if (!useProgram(depth_)) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        return false;
    }
    glUniformMatrix4fv(depth_.viewProj, 1, GL_FALSE, glm::value_ptr(sunViewProj));
    return true;
}

int GlBackend::drawShadowMap(const Camera& cam, float aspect, const FrameLight& light, RenderStats& stats) {
    const int size = std::clamp(quality_.shadowMapSize, 256, 4096);
    if (size != shadowSize_) {
        shadowSize_ = makeShadowTarget(shadowFbo_, shadowTex_, size) ? size : -1;  // -1: not tried again each frame
        for (ShadowCache& c : shadowCache_)
            c.valid = false;
    }
    if (!shadowFbo_ || shadowSize_ != size) return 0;

    const Transform& t = cam.transform();
    ShadowView v;
    v.position = t.position();
    v.forward = t.forward();
    v.right = t.right();
    v.up = t.up();
    v.fieldOfView = cam.fieldOfView;
    v.aspect = aspect;
    v.nearClip = cam.nearClip;
    v.distance = std::min(quality_.shadowDistance, cam.farClip * std::max(quality_.drawDistance, 0.01f));
    const Mat4 sunViewProj = fitSunShadow(v, light.toLight, size, kShadowCasterReach, kShadowSnapSteps);
    shadowMat_ = shadowTextureMatrix(sunViewProj);
    shadowTexel_ = 1.0f / float(size);
    // The bias in depth units: about a texel and a half of world size, over the box's depth.
    // (The light's axes are rotated against the world's: a row's length is the axis' scale.)
    auto rowScale = [&](int r) { return glm::length(Vec3(sunViewProj[0][r], sunViewProj[1][r], sunViewProj[2][r])); };
    const float radius = 1.0f / std::max(rowScale(0), 1e-6f);
    const float depthRange = 2.0f / std::max(rowScale(2), 1e-6f);
    shadowBias_ = 1.5f * (2.0f * radius / float(size)) / depthRange;
    Vec4 planes[6];
    frustumPlanes(sunViewProj, planes);

    // The stationary casters: a kept map of this square, or one drawn again into the map no other camera
    // has used this frame (the least recently used first).
    ShadowCache* kept = nullptr;
    for (ShadowCache& c : shadowCache_)
        if (c.valid && c.viewProj == sunViewProj && c.signature == stationarySignature_ && c.mask == cam.cullingMask)
            kept = &c;
    if (!kept) {
        for (ShadowCache& c : shadowCache_)
            if (c.usedFrame != frames_ && (!kept || !c.valid || (kept->valid && c.usedFrame < kept->usedFrame)))
                kept = &c;
        if (kept && (kept->size != size || !kept->fbo)) {
            kept->size = makeShadowTarget(kept->fbo, kept->tex, size) ? size : 0;
            kept->valid = false;
        }
        if (kept && kept->size == size) {
            if (!beginShadowTarget(kept->fbo, size, sunViewProj)) return 0;
            drawCasters(cam, planes, true, stats);
            kept->valid = true;
            kept->viewProj = sunViewProj;
            kept->signature = stationarySignature_;
            kept->mask = cam.cullingMask;
            ++stats.shadowMapsDrawn;
        } else {
            kept = nullptr;
        }
    }
    if (kept) kept->usedFrame = frames_;

    // The moving casters (and, with no kept map to be had, everything) into the frame's map.
    if (!beginShadowTarget(shadowFbo_, size, sunViewProj)) return 0;
    int moving = drawCasters(cam, planes, false, stats);
    if (!kept) moving += drawCasters(cam, planes, true, stats);
    glDisable(GL_POLYGON_OFFSET_FILL);
    stationaryShadowTex_ = kept ? kept->tex : shadowTex_;
    return kept && moving > 0 ? 2 : 1;
}

// ---- The sky ----

void GlBackend::drawSky(const Camera& cam, const Mat4& viewProj, const RenderSettings& settings,
                        const FrameLight& light, RenderStats& stats) {
    // Drawn after the opaque meshes at the far plane, so only the pixels they left are shaded.
    const Vec3 horizon(cam.clearColor);
    const Vec3 zenith = glm::clamp(horizon * settings.zenithTint, Vec3(0.0f), Vec3(1.0f));
    const Mat4 inv = glm::inverse(viewProj);
    const Vec3 camPos = cam.transform().position();
    if (!useProgram(sky_)) return;
    glUniformMatrix4fv(sky_.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(sky_.cameraPos, 1, glm::value_ptr(camPos));
    glUniform3fv(sky_.horizon, 1, glm::value_ptr(horizon));
    glUniform3fv(sky_.zenith, 1, glm::value_ptr(zenith));
    glUniform3fv(sky_.lightDir, 1, glm::value_ptr(light.toLight));
    const Vec3 glow = glm::min(light.color, Vec3(1.0f));
    glUniform3fv(sky_.lightColor, 1, glm::value_ptr(glow));
    glUniform1f(sky_.clouds, std::clamp(settings.cloudCover, 0.0f, 1.0f));
    glUniform1f(sky_.time, time_);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glUseProgram(lit_.id);
}

// ---- Post ----

void GlBackend::drawPost(int width, int height, RenderStats& stats) {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao_);
    glActiveTexture(GL_TEXTURE0);
    const bool bloom = quality_.bloom && ensureTarget(bloomA_, width / 4, height / 4, false) &&
                       ensureTarget(bloomB_, width / 4, height / 4, false);
    if (bloom) {
        // Bright parts at a quarter size, blurred across in the same pass and then up. (Every pass into
        // another picture costs a software rasteriser's drawing thread a flush of its own.)
        glBindFramebuffer(GL_FRAMEBUFFER, bloomB_.fbo);
        glViewport(0, 0, bloomB_.width, bloomB_.height);
        useProgram(bright_);
        glUniform1i(bright_.tex, 0);
        glUniform2f(bright_.texel, 1.0f / float(width), 1.0f / float(height));
        glUniform2f(bright_.step, 1.0f / float(bloomB_.width), 0.0f);
        glUniform1f(bright_.threshold, kBloomThreshold);
        glBindTexture(GL_TEXTURE_2D, scene_.color);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        useProgram(blur_);
        glUniform1i(blur_.tex, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
        glUniform2f(blur_.step, 0.0f, 1.0f / float(bloomA_.height));
        glBindTexture(GL_TEXTURE_2D, bloomB_.color);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        stats.drawCalls += 2;
        stats.postPasses += 2;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    useProgram(final_);
    glUniform1i(final_.tex, 0);
    glUniform1i(final_.bloom, 1);
    glUniform2f(final_.texel, 1.0f / float(width), 1.0f / float(height));
    glUniform4f(final_.post, quality_.antiAliasing ? 1.0f : 0.0f, bloom ? 0.35f : 0.0f, quality_.bloom ? 1.0f : 0.0f,
                0.0f);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloom ? bloomA_.color : white_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene_.color);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.postPasses;
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace pr
