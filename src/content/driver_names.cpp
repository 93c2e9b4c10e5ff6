/*
 * Turns the driver-names JSON into a list in file order and throws at the first broken rule, so a
 * caller gets either a complete list or an exception, not a partial one.
 */
#include "content/driver_names.h"

#include <algorithm>
#include <cctype>

#include "platform/core/data_error.h"
#include "platform/core/data_file.h"

namespace content {

std::vector<std::string> parseDriverNames(const std::string& text, const std::string& file) {
    const nlohmann::json j = pr::parseDataJson(text, file);
    // The size test rejects any second field beside names, so a stray key is an error and is not
    // silently ignored.
    if (!j.is_object() || !j.contains("names") || j.size() != 1)
        throw pr::DataError(file, "", "must be an object with one field, names");
    const nlohmann::json& names = j.at("names");
    if (!names.is_array()) throw pr::DataError(file, "names", "must be an array of names");
    std::vector<std::string> out;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string field = "names[" + std::to_string(i) + "]";
        if (!names[i].is_string()) throw pr::DataError(file, field, "must be a text");
        const std::string n = names[i].get<std::string>();
        if (n.empty() || n.size() > 12) throw pr::DataError(file, field, "must have 1 to 12 characters");
        // The cast matters because isalpha is undefined for negative values, which bytes above 127
        // become where char is signed.
        for (char c : n)
            if (!std::isalpha(static_cast<unsigned char>(c)) && c != '-' && c != '\'')
                throw pr::DataError(file, field, "\"" + n + "\" is not a first name (letters only)");
        if (std::find(out.begin(), out.end(), n) != out.end())
            throw pr::DataError(file, field, "\"" + n + "\" is listed twice");
        out.push_back(n);
    }
    // Checked after the loop, so a bad entry is reported before a list that is too short.
    if (out.size() < 7) throw pr::DataError(file, "names", "needs at least 7 names, one per computer car");
    return out;
}

std::vector<std::string> readDriverNames(const std::filesystem::path& path) {
    return parseDriverNames(pr::readDataFile(path), path.string());
}

}  // namespace content
