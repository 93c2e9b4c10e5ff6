// The renderer System: the frame's drawing, overlays, screenshots and presenting.

#include "platform/render/renderer.h"

#include <cmath>

#include "platform/render/gl_backend.h"
#include "platform/render/render_world.h"

namespace pr {

Renderer::Renderer(Runtime& rt, Window& window) : rt_(rt), window_(window) {
    window_.makeCurrent();
    gl_ = std::make_unique<GlBackend>();
    if (!gl_->ok()) {
        rt_.log().error("renderer: " + gl_->error());
        reportedShaderError_ = true;
    }
    ui_.setScreenSize(window_.width(), window_.height());
}

Renderer::~Renderer() {
    window_.makeCurrent();
    gl_.reset();
}

int Renderer::addOverlay(std::function<void(UiDraw&)> overlay) {
    overlays_.emplace_back(nextOverlay_, std::move(overlay));
    return nextOverlay_++;
}

void Renderer::removeOverlay(int id) {
    for (auto& o : overlays_)
        if (o.first == id) o.second = nullptr;  // erased after the overlays have run, if they are running
    if (!runningOverlays_) std::erase_if(overlays_, [](const auto& o) { return !o.second; });
}

void Renderer::requestScreenshot(std::string path, std::function<void(bool, const std::string&)> done) {
    shots_.push_back({std::move(path), std::move(done)});
}

void Renderer::beginFrame() {
    drewThisFrame_ = false;
    // The UI scale follows the window from the first thing recorded in the frame.
    ui_.setScreenSize(window_.width(), window_.height());
}

void Renderer::render() {
    window_.makeCurrent();
    int w = window_.width(), h = window_.height();
    ui_.setScreenSize(w, h);
    // An overlay may add or remove overlays: index the list, and erase removed ones afterwards.
    runningOverlays_ = true;
    for (size_t i = 0; i < overlays_.size(); ++i)
        if (overlays_[i].second) overlays_[i].second(ui_);
    runningOverlays_ = false;
    std::erase_if(overlays_, [](const auto& o) { return !o.second; });
    // Game time drives the clouds and the water; wrapped so that a float keeps it smooth.
    const float time = float(std::fmod(rt_.time().time(), 3600.0));
    gl_->drawFrame(renderWorld(rt_), renderSettings(rt_), qualityOf(rt_).current(), ui_, w, h, stats_, time);
    if (stats_.glErrors > 0 && !reportedGlError_) {
        reportedGlError_ = true;  // once: a broken driver should not flood the log
        rt_.log().error("renderer: OpenGL reported an error while drawing");
    }
    if (!gl_->ok() && !reportedShaderError_) {
        reportedShaderError_ = true;  // a program linked on first use failed
        rt_.log().error("renderer: " + gl_->error());
    }
    ui_.clear();
    drewThisFrame_ = true;
}

void Renderer::endFrame() {
    if (drewThisFrame_ && !shots_.empty()) {
        auto shots = std::move(shots_);
        shots_.clear();
        for (auto& s : shots) {
            std::string error;
            bool ok = window_.saveScreenshot(s.path, &error);
            if (!ok) rt_.log().error("screenshot: " + error);
            if (s.done) s.done(ok, error);
        }
    }
    if (drewThisFrame_ && presentAtEndOfFrame) window_.present();
}

}  // namespace pr
