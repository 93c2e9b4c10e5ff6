// The yardstick for the game page's load time: the smallest SDL2 + WebGL 2 program, built with the same
// toolchain and the same SDL2 as the game. It opens a window with an OpenGL ES 3.0 context, clears it
// and says so on the console on its first frame.
#include <SDL.h>
#include <GLES3/gl3.h>
#include <emscripten.h>

#include <cstdio>

namespace {
SDL_Window* window = nullptr;
bool first = true;

void frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    glClearColor(0.1f, 0.2f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    if (first) {
        first = false;
        std::printf("minimal: first frame\n");
        std::fflush(stdout);
    }
}
}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    window = SDL_CreateWindow("minimal", 0, 0, 1280, 720, SDL_WINDOW_OPENGL);
    if (!window || !SDL_GL_CreateContext(window)) return 1;
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
