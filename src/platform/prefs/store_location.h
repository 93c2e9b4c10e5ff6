#pragma once
// Where the store files live and how their writes become permanent, per platform. On the desktop a
// committed SQLite write is on disk already. In the browser the files live in an in-memory file system
// that the page mirrors to the browser's persistent storage (IndexedDB): every committed write asks the
// page to copy the files within a second, and the page also copies them when it is hidden or closed.

#include <string>

namespace pr {

/// The store file of this platform when neither --prefs nor the environment names one; empty when
/// there is no home folder to put it in.
std::string platformPrefsPath();

/// A store file was changed and the change committed (called by the SQLite backends).
void storeFileWritten();

/// False when the platform cannot keep the store's files beyond this run (a browser in private mode
/// or without quota refused its storage); the game then plays on with a store in memory.
bool persistentStorageAvailable();

}  // namespace pr
