#pragma once
// Inside the render module: the OpenGL API for this build. Desktop builds load OpenGL 3.3 core or
// OpenGL ES 3.0 through libepoxy; the browser build (emscripten) has WebGL 2, which is OpenGL ES 3.0,
// linked directly. The helpers say which dialect the current context speaks, so the shaders get the
// right #version line and the backend skips what ES lacks.

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace pr::gl {

/// True when the current context is desktop OpenGL (false: OpenGL ES / WebGL 2).
inline bool isDesktop() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}

/// The current context's version times ten (33 for 3.3, 30 for ES 3.0).
inline int version() {
#if defined(__EMSCRIPTEN__)
    return 30;  // WebGL 2: the context is only ever created as ES 3.0
#else
    return epoxy_gl_version();
#endif
}

/// Every how many frames the backend asks the context for errors. Desktop drivers answer from the
/// calling thread; a browser has to wait for its GPU process to finish the frame, so the browser build
/// asks once every ten seconds or so (the renderer reports the first error it hears of).
#if defined(__EMSCRIPTEN__)
inline constexpr unsigned kErrorCheckInterval = 600;
#else
inline constexpr unsigned kErrorCheckInterval = 1;
#endif

/// Whether textures can swizzle their channels (OpenGL 3.3 and ES 3.0 can; WebGL 2 cannot).
inline bool hasTextureSwizzle() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    return true;
#endif
}

}  // namespace pr::gl
