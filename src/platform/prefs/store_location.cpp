/*
 * Chooses the preference file's path and passes on commit notices, with separate definitions for
 * the browser and for other systems. In the browser, notices and the storage check go to functions
 * of the page. Elsewhere the path comes from the environment or the home folder, and a commit
 * needs no further step.
 */
#include "platform/prefs/store_location.h"

#include <cstdlib>
#include <filesystem>

#if defined(__EMSCRIPTEN__)
// From web/library.js: the page's mirror of /save in IndexedDB.
extern "C" void pocketrace_store_written();
extern "C" int pocketrace_storage_available();
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace pr {

#if defined(__EMSCRIPTEN__)

std::string platformPrefsPath() {
    return "/save/prefs.sqlite";  // the page mounts the persistent folder there before the game starts
}

void storeFileWritten() {
    pocketrace_store_written();
}

bool persistentStorageAvailable() {
    return pocketrace_storage_available() != 0;
}

#else

namespace {

std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// An unset or empty HOME falls back to the user's password entry. Its pw_dir points into buf, so
// the returned string must be a copy.
std::string homeFolder() {
    std::string home = envOr("HOME");
    if (!home.empty()) return home;
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

}  // namespace

std::string platformPrefsPath() {
    namespace fs = std::filesystem;
    std::string xdg = envOr("XDG_DATA_HOME");
    // A relative value is ignored; "/data" gives "/data/pocketrace/prefs.sqlite".
    if (!xdg.empty() && xdg.front() == '/') return (fs::path(xdg) / "pocketrace" / "prefs.sqlite").string();
    std::string home = homeFolder();
    if (home.empty()) return {};
    return (fs::path(home) / ".local" / "share" / "pocketrace" / "prefs.sqlite").string();
}

void storeFileWritten() {}

bool persistentStorageAvailable() {
    return true;
}

#endif

}  // namespace pr
