// The SDL2 window, its OpenGL context, the event loop, the frame cap and screenshots.

#include "platform/render/window.h"

#include <SDL.h>
#include "platform/render/gl.h"
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <thread>

#if defined(__EMSCRIPTEN__)
#include <emscripten/html5.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace pr {

namespace {

double nowSeconds() {
    return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

std::string sdlError() {
    std::string e = SDL_GetError();
    return e.empty() ? "unknown SDL error" : e;
}

// Every open window holds the video subsystem; SDL counts the holds.
struct VideoHold {
    bool held = false;
    ~VideoHold() {
        if (held) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds (the tests) only. Mesa unloads its driver when the last context goes, and the leak
// checker can then not name the driver's own start-up allocations; keep the driver loaded so it can.
void pinGlDriver() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void pinGlDriver() {}
#endif

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// What the system libraries under SDL keep for the whole process (the D-Bus connection SDL opens for
// screen-saver and IME support) is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
    WindowOptions o = options;
#if defined(__EMSCRIPTEN__)
    // The browser: WebGL 2 (OpenGL ES 3.0) on the page's canvas, sized as the page lays it out (SDL
    // follows the canvas when the page resizes it); the page's animation loop paces the frames.
    o.gles = true;
    o.fullscreen = false;
    if (double cssW = 0.0, cssH = 0.0;
        emscripten_get_element_css_size("#canvas", &cssW, &cssH) == EMSCRIPTEN_RESULT_SUCCESS && cssW >= 1.0 &&
        cssH >= 1.0) {
        o.width = int(cssW);
        o.height = int(cssH);
    }
#endif
    VideoHold hold;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = "no display (" + sdlError() + ")";
        return nullptr;
    }
    hold.held = true;
    if (SDL_GetNumVideoDisplays() < 1) {
        error = "no display (" + sdlError() + ")";
        return nullptr;
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, o.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        o.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    int w = std::max(o.width, 64), h = std::max(o.height, 64);

    auto win = std::unique_ptr<Window>(new Window());
    win->options_ = o;
    win->fullscreen_ = o.fullscreen;
    win->windowedWidth_ = w;
    win->windowedHeight_ = h;
    // Ask for multisampling first and fall back to none: not every display offers it.
    for (int samples : {std::max(o.msaaSamples, 0), 0}) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        win->window_ =
            SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (win->window_) {
            win->context_ = SDL_GL_CreateContext(win->window_);
            if (win->context_) {
                win->samples_ = samples;
                break;
            }
            SDL_DestroyWindow(win->window_);
            win->window_ = nullptr;
        }
        if (samples == 0) break;
    }
    if (!win->window_ || !win->context_) {
        error = std::string("cannot open an ") + (o.gles ? "OpenGL ES 3.0" : "OpenGL 3.3") + " window (" +
                sdlError() + ")";
        return nullptr;
    }
    hold.held = false;  // the window now holds the video subsystem
    SDL_GL_MakeCurrent(win->window_, win->context_);
    pinGlDriver();
    int need = o.gles ? 30 : 33;
    if (gl::version() < need || gl::isDesktop() == o.gles) {
        error = std::string(o.gles ? "OpenGL ES 3.0" : "OpenGL 3.3") + " is not available (got version " +
                std::to_string(gl::version()) + ")";
        return nullptr;  // the destructor releases the window
    }
    // Adaptive vsync first (no stutter on a late frame), then plain vsync.
    if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    auto str = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    win->glRenderer_ = str(GL_RENDERER);
    win->glVersion_ = str(GL_VERSION);
    win->nextPresent_ = nowSeconds();
    return win;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (window_ || context_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::makeCurrent() const {
    SDL_GL_MakeCurrent(window_, context_);
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void Window::setSize(int width, int height) {
    if (!fullscreen_) SDL_SetWindowSize(window_, std::max(width, 64), std::max(height, 64));
}

void Window::setFullscreen(bool on) {
    if (on == fullscreen_) return;
    if (on) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    fullscreen_ = on;
    // Not every window manager (or none, as under Xvfb) gives the old size back by itself.
    if (!on && windowedWidth_ > 0) SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
}

std::vector<Resolution> Window::displayResolutions() const {
    std::vector<Resolution> out;
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    const int modes = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < modes; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w > 0 && m.h > 0) out.push_back({m.w, m.h});
    }
    std::sort(out.begin(), out.end(), [](const Resolution& a, const Resolution& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void Window::setResolution(int width, int height, bool fullscreen) {
    width = std::max(width, 64);
    height = std::max(height, 64);
    if (!fullscreen) {
        if (fullscreen_) setFullscreen(false);
        SDL_SetWindowSize(window_, width, height);
        return;
    }
    if (!fullscreen_) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_DisplayMode want{}, got{};
    want.w = width;
    want.h = height;
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    if (SDL_GetClosestDisplayMode(display, &want, &got)) SDL_SetWindowDisplayMode(window_, &got);
    SDL_SetWindowSize(window_, width, height);
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0) fullscreen_ = true;
}

std::vector<Resolution> WindowScreen::resolutions() const {
    std::vector<Resolution> r = window_.displayResolutions();
    if (r.empty()) r.push_back(current());  // a display that lists no modes still has its own size
    return r;
}

// ---- Events ----

int Window::addEventListener(EventListener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void Window::removeEventListener(int id) {
    for (auto& l : listeners_)
        if (l.first == id) l.second = nullptr;  // erased after the event being handed out, if any
    if (!dispatching_) std::erase_if(listeners_, [](const auto& l) { return !l.second; });
}

void Window::handleOwnEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == SDL_GetWindowID(window_))
                quit_ = true;
            break;
        case SDL_KEYDOWN: {
            if (e.key.repeat) break;
            SDL_Keycode k = e.key.keysym.sym;
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) toggleFullscreen();
            break;
        }
        default:
            break;
    }
}

bool Window::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        handleOwnEvent(e);
        // A listener may add or remove listeners: index the list, erase removed ones afterwards.
        dispatching_ = true;
        for (size_t i = 0; i < listeners_.size(); ++i)
            if (listeners_[i].second) listeners_[i].second(e);
        dispatching_ = false;
    }
    std::erase_if(listeners_, [](const auto& l) { return !l.second; });
    return !quit_;
}

// ---- Presenting and reading back ----

void Window::present() {
    SDL_GL_SwapWindow(window_);
    ++presented_;
#if defined(__EMSCRIPTEN__)
    return;  // the browser shows the frame when the callback returns and paces the next one itself
#endif
    if (options_.maxFps <= 0.0) return;
    double period = 1.0 / options_.maxFps;
    double now = nowSeconds();
    nextPresent_ += period;
    if (nextPresent_ < now - period) nextPresent_ = now;  // fell behind: do not try to catch up
    double wait = nextPresent_ - now;
    if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

bool Window::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    makeCurrent();
    SDL_GL_GetDrawableSize(window_, &width, &height);
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> raw(size_t(width) * size_t(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // OpenGL's rows start at the bottom. The frame is opaque whatever blending left in its alpha.
    rgba.resize(raw.size());
    size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(&raw[size_t(height - 1 - y) * row], row, &rgba[size_t(y) * row]);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return true;
}

bool Window::saveScreenshot(const std::string& path, std::string* error) const {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (!readPixels(pixels, w, h)) {
        if (error) *error = "cannot read the frame back";
        return false;
    }
    if (!writePng(path, pixels.data(), w, h)) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height) {
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

}  // namespace pr
