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

bool GlBackend::drawShadowMap(const Camera& cam, float aspect, const FrameLight& light, RenderStats& stats) {
    const int size = std::clamp(quality_.shadowMapSize, 256, 4096);
    if (size != shadowSize_) {
        if (!shadowFbo_) {
            glGenFramebuffers(1, &shadowFbo_);
            glGenTextures(1, &shadowTex_);
        }
        shadowSize_ = size;
        // A depth texture compared in the shader (sampler2DShadow), with filtering for soft taps.
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glDeleteFramebuffers(1, &shadowFbo_);
            glDeleteTextures(1, &shadowTex_);
            shadowFbo_ = shadowTex_ = 0;
            shadowSize_ = -1;  // not tried again each frame
        }
    }
    if (!shadowFbo_) return false;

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
    const float reach = 40.0f;
    const Mat4 sunViewProj = fitSunShadow(v, light.toLight, size, reach);
    shadowMat_ = shadowTextureMatrix(sunViewProj);
    shadowTexel_ = 1.0f / float(size);
    // The bias in depth units: about a texel and a half of world size, over the box's depth.
    const float radius = 1.0f / std::max(std::fabs(sunViewProj[0][0]), 1e-6f);
    const float depthRange = 2.0f / std::max(std::fabs(sunViewProj[2][2]), 1e-6f);
    shadowBias_ = 1.5f * (2.0f * radius / float(size)) / depthRange;
    (void)reach;

    Vec4 planes[6];
    frustumPlanes(sunViewProj, planes);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, size, size);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);  // thin parts (walls, leaves) cast from both sides
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    if (!useProgram(depth_)) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        return false;
    }
    glUniformMatrix4fv(depth_.viewProj, 1, GL_FALSE, glm::value_ptr(sunViewProj));
    for (const Item& it : items_) {
        const Material& m = *it.material;
        if (!it.renderer->castsShadows || m.transparent || m.additive || m.shadowDecal) continue;
        if (!(cam.cullingMask & it.layerBit)) continue;
        bool inside = true;
        for (int i = 0; i < 6 && inside; ++i)
            inside = glm::dot(Vec3(planes[i]), it.center) + planes[i].w >= -it.radius;
        if (!inside) continue;
        glUniformMatrix4fv(depth_.model, 1, GL_FALSE, glm::value_ptr(it.model));
        glBindVertexArray(it.mesh->vao);
        if (it.mesh->indexed)
            glDrawElements(GL_TRIANGLES, it.count, GL_UNSIGNED_INT, nullptr);
        else
            glDrawArrays(GL_TRIANGLES, 0, it.count);
        ++stats.drawCalls;
        ++stats.shadowCasters;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    return true;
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
        // Bright parts at a quarter size, blurred across and then up.
        glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
        glViewport(0, 0, bloomA_.width, bloomA_.height);
        useProgram(bright_);
        glUniform1i(bright_.tex, 0);
        glUniform2f(bright_.texel, 1.0f / float(width), 1.0f / float(height));
        glUniform1f(bright_.threshold, kBloomThreshold);
        glBindTexture(GL_TEXTURE_2D, scene_.color);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        useProgram(blur_);
        glUniform1i(blur_.tex, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, bloomB_.fbo);
        glUniform2f(blur_.step, 1.0f / float(bloomA_.width), 0.0f);
        glBindTexture(GL_TEXTURE_2D, bloomA_.color);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
        glUniform2f(blur_.step, 0.0f, 1.0f / float(bloomA_.height));
        glBindTexture(GL_TEXTURE_2D, bloomB_.color);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        stats.drawCalls += 3;
        stats.postPasses += 3;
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
