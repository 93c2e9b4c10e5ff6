#include "platform/core/data_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/core/data_error.h"

namespace pr {
namespace {

std::string tooLarge(std::uintmax_t bytes) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "is %.1f MiB, more than a data file may be (%ju MiB)",
                  double(bytes) / (1024.0 * 1024.0), kMaxDataFileBytes / (1024u * 1024u));
    return buf;
}

/// Line and column (both from 1) of byte `at` of `text`.
std::pair<size_t, size_t> lineAndColumn(std::string_view text, size_t at) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

}  // namespace

std::string readDataFile(const std::filesystem::path& path) {
    const std::string file = path.string();
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) throw DataError(file, "", "is a folder, not a file");
    if (!std::filesystem::exists(status)) throw DataError(file, "", "does not exist");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxDataFileBytes) throw DataError(file, "", tooLarge(size));
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(file, "", std::string("cannot be opened: ") + (errno ? std::strerror(errno) : "unknown reason"));
    // In blocks, not through the stream buffer's character iterator (many times slower in the browser).
    std::string text;
    if (!ec) text.reserve(size_t(size));
    char block[16384];
    while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, size_t(in.gcount()));
    return text;
}

nlohmann::json parseDataJson(std::string_view text, const std::string& file) {
    if (text.size() > kMaxDataFileBytes) throw DataError(file, "", tooLarge(text.size()));
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's byte is one past the character it stopped at.
        const auto [line, column] = lineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0);
        std::string what = e.what();
        if (const size_t at = what.find("syntax error while parsing value - "); at != std::string::npos)
            what = what.substr(at + 35);
        else if (const size_t colon = what.rfind(": "); colon != std::string::npos)
            what = what.substr(colon + 2);
        throw DataError(file, "",
                        "is not valid JSON: line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
    } catch (const nlohmann::json::exception& e) {
        // Well-formed text the parser still cannot hold, such as a number too large for a double.
        throw DataError(file, "", std::string("is not valid JSON: ") + e.what());
    }
}

}  // namespace pr
