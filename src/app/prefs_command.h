#pragma once
// `pocketrace prefs …`: list, read, write and delete stored preferences, on the game's own store.

#include <cstdio>
#include <string>
#include <vector>

namespace app {

/// Runs the prefs command; `args` are the words after "prefs". Output goes to `out`, errors (one line
/// each) to `err`. Returns the exit status: 0 done, 1 the key or the store is missing, 2 bad input.
/// Bad input changes nothing in the store.
int runPrefsCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

/// The usage text of the prefs command.
std::string prefsHelpText();

}  // namespace app
