// Cameras, viewports, the light and the render settings; the render lists components join; where the
// sun's shadow map lies for a camera.

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/render.h"
#include "platform/render/render_world.h"
#include "platform/render/shadow_fit.h"

namespace pr {

// Created and registered on first use. The reference outlives the local pointer only through the
// share the runtime holds.
RenderWorld& renderWorld(Runtime& rt) {
    if (auto* w = rt.service<RenderWorld>()) return *w;
    auto w = std::make_shared<RenderWorld>();
    rt.setService(w);
    return *w;
}

RenderSettings& renderSettings(Runtime& rt) {
    if (auto* s = rt.service<RenderSettings>()) return *s;
    auto s = std::make_shared<RenderSettings>();
    rt.setService(s);
    return *s;
}

// Rounds the edges, not the sizes, so neighbouring viewports meet without a gap or overlap. On a
// screen 101 pixels wide, two halves share the edge lround(50.5) = 51 and come out 51 and 50 wide.
// The full rectangle may reach off the screen; visible is its clipped part and keeps its default
// when nothing is left.
ViewportPixels viewportPixels(const ViewportRect& r, int screenWidth, int screenHeight) {
    auto edge = [](float f, int size) { return int(std::lround(double(f) * size)); };
    ViewportPixels out;
    int x0 = edge(r.x, screenWidth), x1 = edge(r.x + r.width, screenWidth);
    int y0 = edge(r.y, screenHeight), y1 = edge(r.y + r.height, screenHeight);
    out.full = {x0, y0, x1 - x0, y1 - y0};
    int cx0 = std::max(x0, 0), cx1 = std::min(x1, screenWidth);
    int cy0 = std::max(y0, 0), cy1 = std::min(y1, screenHeight);
    if (cx1 > cx0 && cy1 > cy0) out.visible = {cx0, cy0, cx1 - cx0, cy1 - cy0};
    return out;
}

// ---- Camera ----

void Camera::onEnable() {
    RenderWorld::add(renderWorld(runtime()).cameras, this);
}
void Camera::onDisable() {
    RenderWorld::remove(renderWorld(runtime()).cameras, this);
}

Mat4 Camera::viewMatrix() const {
    // The inverse of the camera's pose, without scale: camera space keeps the world's handedness, so
    // +x stays right and +z points into the picture.
    const Transform& t = transform();
    Mat4 pose = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(pose);
}

// The limits keep the matrix finite: the far plane stays beyond the near one, and the angle stays
// off 0 and 180 degrees. With near 0.3, far 1000 and farScale 0.5 the far plane is 500; with far
// 0.1 it becomes 0.3003.
Mat4 Camera::projectionMatrix(float aspect, float farScale) const {
    float n = std::max(nearClip, 1e-4f);
    float f = std::max(farClip * std::max(farScale, 0.01f), n * 1.001f);
    float fov = clamp(fieldOfView, 1.0f, 179.0f) * kDegToRad;
    return glm::perspectiveLH_NO(fov, aspect > 0.0f ? aspect : 1.0f, n, f);
}

ViewportPixels Camera::drawArea(int screenWidth, int screenHeight) const {
    ViewportPixels p = viewportPixels(rect, screenWidth, screenHeight);
    // Fit squeezes the whole picture into the visible part; otherwise the part beyond the screen
    // is cut off. Callers take the aspect ratio from full, so it follows this choice.
    if (offscreen == OffscreenViewport::Fit) p.full = p.visible;
    return p;
}

// Gives pixels from the bottom left, as glViewport counts them, and the distance along the
// camera's forward axis as z. Behind the camera z is negative and x and y come out mirrored, so
// check z first. The far plane affects neither x nor y, so a shortened draw distance does not
// shift the result.
Vec3 Camera::worldToScreenPoint(const Vec3& world, int screenWidth, int screenHeight) const {
    ViewportPixels area = drawArea(screenWidth, screenHeight);
    const PixelRect& vp = area.full;
    float aspect = vp.height > 0 ? float(vp.width) / float(vp.height) : 1.0f;
    Vec4 view = viewMatrix() * Vec4(world, 1.0f);
    Vec4 clip = projectionMatrix(aspect) * view;
    float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    Vec2 ndc{clip.x / w, clip.y / w};
    return {vp.x + (ndc.x * 0.5f + 0.5f) * vp.width, vp.y + (ndc.y * 0.5f + 0.5f) * vp.height, view.z};
}

// ---- Light and mesh renderers ----

void DirectionalLight::onEnable() {
    // GlBackend::drawFrame lights the scene with the first entry of this list.
    RenderWorld::add(renderWorld(runtime()).lights, this);
}
void DirectionalLight::onDisable() {
    RenderWorld::remove(renderWorld(runtime()).lights, this);
}

// onEnable and onDisable come in pairs, so a plain push_back cannot duplicate an entry.
void MeshRenderer::onCreate() {
    RenderWorld& w = renderWorld(runtime());
    if (w.meshes.capacity() < ++w.meshRenderers) w.meshes.reserve(2 * w.meshRenderers);
}
void MeshRenderer::onEnable() {
    renderWorld(runtime()).meshes.push_back(this);
}
void MeshRenderer::onDestroy() {
    RenderWorld& w = renderWorld(runtime());
    if (w.meshRenderers > 0) --w.meshRenderers;
}
void MeshRenderer::onDisable() {
    RenderWorld::removeUnordered(renderWorld(runtime()).meshes, this);
}

}  // namespace pr

// ---- The sun's shadow map ----

namespace pr {

Mat4 fitSunShadow(const ShadowView& v, const Vec3& toLight, int mapSize, float casterReach) {
    const float tanY = std::tan(0.5f * v.fieldOfView * kDegToRad), tanX = tanY * v.aspect;
    const float n = v.nearClip, f = std::max(v.distance, n + 0.01f);
    // The slice's centre on the view axis and the radius that holds its eight corners.
    const float diag2 = 1.0f + tanX * tanX + tanY * tanY;
    float cz = 0.5f * (n + f) * diag2;
    cz = std::min(cz, f);
    const float rFar = std::sqrt((f - cz) * (f - cz) + f * f * (tanX * tanX + tanY * tanY));
    const float rNear = std::sqrt((cz - n) * (cz - n) + n * n * (tanX * tanX + tanY * tanY));
    float radius = std::max(rFar, rNear);
    // Whole texels: round the radius up so that the texel size does not change with the lens.
    radius = std::ceil(radius * 16.0f) / 16.0f;
    const Vec3 centre = v.position + v.forward * cz;

    const Vec3 l = safeNormalize(toLight);
    const Vec3 upHint = std::fabs(l.y) > 0.99f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
    // Light space axes, fixed by the sun alone, so snapping the centre to texels in them is stable.
    Mat4 lightView = glm::lookAtLH(Vec3(0.0f), -l, upHint);
    Vec3 c = Vec3(lightView * Vec4(centre, 1.0f));
    const float texel = 2.0f * radius / float(std::max(mapSize, 1));
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const Mat4 proj =
        glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - casterReach, c.z + radius);
    return proj * lightView;
}

Mat4 shadowTextureMatrix(const Mat4& sunViewProj) {
    const Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    return bias * sunViewProj;
}

}  // namespace pr
