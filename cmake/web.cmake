# The browser build (emscripten). The libraries come from build/web-deps (built by scripts/web-deps.sh
# from Debian's source packages); this file gives them the same target names the native build gets
# from pkg-config and CMake's find modules, so the modules' CMakeLists stay one for both builds.
# Header-only libraries (GLM, nlohmann-json, stb) are copied there too: the host's /usr/include must
# never reach an emscripten compile.
set(POCKETRACE_WEB_DEPS "" CACHE PATH "Prefix holding the browser build's libraries (include/, lib/)")
if(NOT POCKETRACE_WEB_DEPS OR NOT EXISTS "${POCKETRACE_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "POCKETRACE_WEB_DEPS must name the prefix scripts/web-deps.sh prints")
endif()
set(_inc "${POCKETRACE_WEB_DEPS}/include")
set(_lib "${POCKETRACE_WEB_DEPS}/lib")

function(pocketrace_web_target name)
  cmake_parse_arguments(T "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(T_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${T_INCLUDES}")
  endif()
  if(T_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${T_LIBS}")
  endif()
  if(T_OPTIONS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_OPTIONS "${T_OPTIONS}")
  endif()
endfunction()

pocketrace_web_target(glm::glm INCLUDES "${_inc}")
pocketrace_web_target(nlohmann_json::nlohmann_json INCLUDES "${_inc}")
pocketrace_web_target(SDL2::SDL2 INCLUDES "${_inc}/SDL2" LIBS "${_lib}/libSDL2.a")
# stb's implementations (Debian's native build links them from libstb).
file(WRITE "${CMAKE_BINARY_DIR}/web_stb.cpp"
  "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_truetype.h>\n"
  "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
add_library(pocketrace_web_stb STATIC "${CMAKE_BINARY_DIR}/web_stb.cpp")
target_include_directories(pocketrace_web_stb SYSTEM PRIVATE "${_inc}/stb")
# Rendering: SDL2, WebGL 2 (OpenGL ES 3.0 through emscripten's GL library) and stb's headers.
pocketrace_web_target(PkgConfig::PR_RENDER_DEPS INCLUDES "${_inc}/SDL2;${_inc}/stb" LIBS "${_lib}/libSDL2.a;pocketrace_web_stb"
  OPTIONS "SHELL:-s MIN_WEBGL_VERSION=2;SHELL:-s MAX_WEBGL_VERSION=2")
# Emscripten's own OpenAL, on Web Audio.
pocketrace_web_target(PkgConfig::PR_OPENAL OPTIONS "-lopenal")
pocketrace_web_target(SQLite::SQLite3 INCLUDES "${_inc}" LIBS "${_lib}/libsqlite3.a")
pocketrace_web_target(PkgConfig::bullet INCLUDES "${_inc}/bullet"
  LIBS "${_lib}/libBulletDynamics.a;${_lib}/libBulletCollision.a;${_lib}/libLinearMath.a")
# No threads in the browser build: the parts that would use one run from the main loop instead.
pocketrace_web_target(Threads::Threads)

# Standard headers this emscripten's libc++ lacks (web/compat), ahead of the system's.
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/web/compat")
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The game throws and catches C++ exceptions in its data readers (nlohmann-json). WebAssembly's own
# exceptions (-fwasm-exceptions, the engines' long-standing form: Chrome 95, Firefox 100, Safari 15.2)
# rather than emscripten's JavaScript emulation, which sends every call that may throw through a
# JavaScript trampoline (invoke_*) and made the whole module several times slower. The libc++, libc++abi
# and libunwind built for them are the "-except" variants of Debian's emscripten cache.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# The routines (C++20 coroutines) hand over to each other with tail calls: WebAssembly's tail-call
# feature (Chrome 112, Firefox 121, Safari 18.2 and later).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)

# The program's link for the browser: a growing heap, the IndexedDB file system for the saves, the
# designer data and the UI font packed into pocketrace.data at the paths the game reads them from.
function(pocketrace_web_program target)
  set(font "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
  target_link_options(${target} PRIVATE
    "SHELL:-s ALLOW_MEMORY_GROWTH=1"
    "SHELL:-s INITIAL_MEMORY=67108864"
    "SHELL:-s FORCE_FILESYSTEM=1"
    "SHELL:-s EXIT_RUNTIME=0"
    "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS','IDBFS','ccall','UTF8ToString','addRunDependency','removeRunDependency']"
    "SHELL:-s EXPORTED_FUNCTIONS=['_main','_pocketrace_ui_boxes','_pocketrace_scene','_pocketrace_frames']"
    "-lidbfs.js"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data@/data"
    "SHELL:--preload-file ${font}@${font}"
    "SHELL:--js-library ${PROJECT_SOURCE_DIR}/web/library.js")
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
endfunction()
