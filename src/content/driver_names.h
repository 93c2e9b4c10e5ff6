#pragma once
// The computer drivers' names: data/driver_names.json, {"names": [...]}, first names of 1 to 12 letters
// (a hyphen or an apostrophe allowed, no digits), each listed once, at least seven of them (a race has
// seven computer cars).

#include <filesystem>
#include <string>
#include <vector>

namespace content {

/// Reads a driver-names text (the file's name is used in messages only); throws pr::DataError naming the
/// file, the field and the problem.
std::vector<std::string> parseDriverNames(const std::string& text, const std::string& fileName);
/// Reads a driver-names file; throws pr::DataError naming the file, the field and the problem.
std::vector<std::string> readDriverNames(const std::filesystem::path& path);

}  // namespace content
