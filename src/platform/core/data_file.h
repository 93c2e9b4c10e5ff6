#pragma once
// Reading a designer data file: the checks every loader shares before its own field checks. A path that
// is a folder, a file that cannot be opened, one larger than any data file should be (refused before it
// is read, so a stray huge file cannot take the memory) and JSON with a syntax error (its line and
// column) each throw a DataError naming the file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pr {

/// The largest data file the game reads: 16 MiB.
inline constexpr std::uintmax_t kMaxDataFileBytes = 16u * 1024u * 1024u;

/// The whole text of a data file. Throws a DataError(file, "", problem): "is a folder, not a file",
/// "does not exist", "cannot be opened: <reason>", "is N MiB, more than a data file may be (16 MiB)".
std::string readDataFile(const std::filesystem::path& path);

/// The JSON of a data file's text. Throws a DataError(file, "", problem): "is not valid JSON: line L,
/// column C: <what the parser found>", or the size problem for text over kMaxDataFileBytes.
nlohmann::json parseDataJson(std::string_view text, const std::string& file);

}  // namespace pr
