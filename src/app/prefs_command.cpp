#include "app/prefs_command.h"
#include "app/parse_number.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>

#include "persistence/keys.h"
#include "persistence/player_prefs_x.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace app {
namespace {

/// What the words after "prefs" asked for.
struct Request {
    std::string path;  // --prefs PATH (empty: the usual location)
    std::string command;
    // Stays empty for list and reset, which take no key.
    std::string key;
    // Set by the set subcommand; it tells which one of the three value fields below was filled.
    pr::Prefs::Kind kind = pr::Prefs::Kind::String;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
    bool help = false;
};

/// Parses the words; returns an error message, empty when they were good.
std::string parse(const std::vector<std::string>& args, Request& r) {
    // Holds what is left once options are taken out, so positions are fixed: subcommand, key,
    // kind, value.
    std::vector<std::string> words;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // After `set name --string` the next word is the value even if it looks like an option:
        // `set name --string --help` stores "--help" instead of showing the help.
        const bool valueNext = words.size() == 3 && words[0] == "set";  // the VALUE of set, taken verbatim
        if (!valueNext && a == "--prefs") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return "--prefs needs a file path";
            r.path = args[++i];
        } else if (!valueNext && (a == "--help" || a == "-h")) {
            r.help = true;
        } else {
            words.push_back(a);
        }
    }
    // Help wins over a missing or unknown subcommand, but a --prefs without its path has already
    // returned an error above.
    if (r.help) return {};
    if (words.empty())
        return "give a subcommand: list, get, set, delete or reset (see pocketrace prefs --help)";
    r.command = words[0];
    // The count includes the subcommand itself, so `get KEY` is 2 and list is 1. Fills r.key on
    // success and returns an empty string, the same "no error" sign that parse() uses.
    auto needKey = [&](size_t count, const char* usage) -> std::string {
        if (words.size() != count) return std::string("usage: pocketrace prefs ") + usage;
        if (count > 1 && words[1].empty()) return "a key must not be empty";
        if (count > 1) r.key = words[1];
        return {};
    };
    if (r.command == "list" || r.command == "reset") return needKey(1, r.command.c_str());
    if (r.command == "get") return needKey(2, "get KEY");
    if (r.command == "delete") return needKey(2, "delete KEY");
    if (r.command == "set") {
        if (std::string e = needKey(4, "set KEY --int|--float|--string VALUE"); !e.empty()) return e;
        const std::string& type = words[2];
        const std::string& value = words[3];
        if (type == "--int") {
            r.kind = pr::Prefs::Kind::Int;
            // parseNumber() wants the whole word, so "12x" fails because parsing stops before the
            // end, and 2147483648 fails as out of range. A leading "+" or space is refused too.
            if (!parseNumber(value, r.intValue))
                return "'" + value + "' is not a whole number from -2147483648 to 2147483647";
        } else if (type == "--float") {
            r.kind = pr::Prefs::Kind::Float;
            // from_chars also reads "inf" and "nan" as floats, so the finite check is needed to
            // keep them out of the store.
            if (!parseNumber(value, r.floatValue) || !std::isfinite(r.floatValue))
                return "'" + value + "' is not a finite number";
        } else if (type == "--string") {
            r.kind = pr::Prefs::Kind::String;
            r.stringValue = value;
        } else {
            return "the value's kind is --int, --float or --string, not '" + type + "'";
        }
        return {};
    }
    return "unknown subcommand '" + r.command + "' (list, get, set, delete or reset)";
}

/// Text safe to print on one line: control characters and backslashes escaped.
std::string printable(std::string_view s) {
    std::string out;
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, compare above 0x20 and pass through
    // unchanged; as negative chars they would be escaped as control characters.
    for (unsigned char c : s) {
        switch (c) {
            // Doubling the backslash keeps the output unambiguous: a real newline prints as \n,
            // while a stored backslash followed by "n" prints as \\n.
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    // Room for the four characters of an escape such as \x1b and the terminator.
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
    }
    return out;
}

std::string floatText(float f) {
    char buf[32];
#if defined(__EMSCRIPTEN__)
    // The browser build's libc++ has no floating-point to_chars: the shortest %g that reads back the same.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, double(f));
        if (std::strtof(buf, nullptr) == f || f != f) break;
    }
    return buf;
#else
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, p) : "?";
#endif
}

const char* kindName(pr::Prefs::Kind k) {
    switch (k) {
        case pr::Prefs::Kind::Int:
            return "int";
        case pr::Prefs::Kind::Float:
            return "float";
        default:
            return "string";
    }
}

std::string valueText(const pr::Prefs::Entry& e) {
    switch (e.kind) {
        case pr::Prefs::Kind::Int:
            return std::to_string(e.intValue);
        case pr::Prefs::Kind::Float:
            return floatText(e.floatValue);
        default:
            return printable(e.stringValue);
    }
}

bool isOneOf(std::string_view key, std::span<const std::string_view> list) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

/// The decoded line of an array key: "float array [1, 2.5]", or why it cannot be read.
std::string arrayLine(pr::Prefs& prefs, const std::string& key) {
    // A log of its own catches the reader's message, so the reason lands on the output line rather
    // than on the error stream. If several lines are logged, the last one is kept.
    pr::Log log;
    std::string problem;
    log.setSink([&](std::string_view line) { problem = line; });
    ArrayRead how = ArrayRead::Ok;
    std::string out;
    // The other branch takes the key for a Vector3 array without checking, so callers must pass a
    // key from one of the two lists.
    if (isOneOf(key, keys::floatArrayKeys)) {
        std::vector<float> v = PlayerPrefsX::GetFloatArray(prefs, log, key, &how);
        out = "float array [";
        for (size_t i = 0; i < v.size(); ++i)
            out += (i ? ", " : "") + floatText(v[i]);
    } else {
        std::vector<pr::Vec3> v = PlayerPrefsX::GetVector3Array(prefs, log, key, &how);
        out = "vector3 array [";
        for (size_t i = 0; i < v.size(); ++i)
            out += std::string(i ? ", " : "") + "(" + floatText(v[i].x) + ", " + floatText(v[i].y) + ", " +
                   floatText(v[i].z) + ")";
    }
    // Cuts the text back to its label, dropping elements already added: "float array [1, 2"
    // becomes "float array", followed by the reason.
    if (how != ArrayRead::Ok) return out.substr(0, out.find(" [")) + " unusable: " + problem;
    return out + "]";
}

}  // namespace

std::string prefsHelpText() {
    return R"(usage: pocketrace prefs [--prefs PATH] SUBCOMMAND

Reads and changes the game's stored preferences (the same store the game uses: --prefs PATH, else
$POCKETRACE_PREFS, else $XDG_DATA_HOME/pocketrace/prefs.sqlite or ~/.local/share/pocketrace/prefs.sqlite).

subcommands:
  list                                   every key, its kind and its value
  get KEY                                one value (array keys also show their decoded values)
  set KEY --int|--float|--string VALUE   store a value
  delete KEY                             remove a key
  reset                                  remove every key
)";
}

// The store is opened only after parsing, help and the missing-file check have had their chance to
// return.
int runPrefsCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    Request r;
    if (std::string e = parse(args, r); !e.empty()) {
        std::fprintf(err, "pocketrace prefs: %s\n", printable(e).c_str());
        return 2;
    }
    if (r.help) {
        std::fputs(prefsHelpText().c_str(), out);
        return 0;
    }
    const std::string path = pr::resolvePrefsPath(r.path);
    if (path.empty()) {
        std::fprintf(err,
                     "pocketrace prefs: no home folder to keep the store in; give one with --prefs PATH\n");
        return 1;
    }
    // Prints the message and yields status 1, so a caller can return it directly.
    auto noKey = [&] {
        std::fprintf(err, "pocketrace prefs: no key '%s' in %s\n", printable(r.key).c_str(), path.c_str());
        return 1;
    };
    // Reading or removing from a store that does not exist yet must not create one.
    std::error_code ec;
    // With no file, list and reset succeed with nothing to do, while get and delete report the key
    // as missing. A failed existence check counts as no file, because this overload returns false
    // instead of throwing.
    if (r.command != "set" && !std::filesystem::exists(path, ec))
        return r.command == "get" || r.command == "delete" ? noKey() : 0;

    pr::Log log;
    // Installed before open(), so that what opening the store logs also reaches the error stream.
    log.setSink([&](std::string_view line) {
        std::fprintf(err, "pocketrace prefs: %.*s\n", int(line.size()), line.data());
    });
    std::unique_ptr<pr::SqlitePrefs> store = pr::SqlitePrefs::open(path, log);
    if (!store) return 1;
    const bool changes = r.command == "set" || r.command == "delete" || r.command == "reset";
    // Only changing commands stop here; list and get still work on a read-only store.
    if (changes && !store->readOnlyReason().empty()) {
        std::fprintf(err, "pocketrace prefs: cannot change %s: %s\n", path.c_str(), store->readOnlyReason().c_str());
        return 1;
    }
    // The store the player had is gone from view (moved aside, as the open said): whatever this command
    // did, it did to a fresh store, and the caller must know.
    const int status = store->movedAsideTo().empty() ? 0 : 1;

    if (r.command == "list") {
        for (const pr::Prefs::Entry& e : store->entries())
            std::fprintf(out, "%s\t%s\t%s\n", printable(e.key).c_str(), kindName(e.kind),
                         valueText(e).c_str());
    } else if (r.command == "get") {
        // Looks through the entries because the stored kind is needed too, and the caller names
        // only the key.
        std::vector<pr::Prefs::Entry> all = store->entries();
        auto it =
            std::find_if(all.begin(), all.end(), [&](const pr::Prefs::Entry& e) { return e.key == r.key; });
        if (it == all.end()) return noKey();
        std::fprintf(out, "%s\t%s\n", kindName(it->kind), valueText(*it).c_str());
        if (isOneOf(r.key, keys::floatArrayKeys) || isOneOf(r.key, keys::vector3ArrayKeys))
            std::fprintf(out, "%s\n", arrayLine(*store, r.key).c_str());
    } else if (r.command == "set") {
        bool ok = r.kind == pr::Prefs::Kind::Int     ? store->setInt(r.key, r.intValue)
                  : r.kind == pr::Prefs::Kind::Float ? store->setFloat(r.key, r.floatValue)
                                                     : store->setString(r.key, r.stringValue);
        if (!ok) return 1;
    } else if (r.command == "delete") {
        // Asking first separates a missing key, which gets a message, from a removal that did not
        // take effect, which the second hasKey() call turns into status 1.
        if (!store->hasKey(r.key)) return noKey();
        store->deleteKey(r.key);
        if (store->hasKey(r.key)) return 1;
    } else if (r.command == "reset") {
        store->deleteAll();
        // Entries still present after the call mean the reset failed.
        if (!store->entries().empty()) return 1;
    }
    return status;
}

}  // namespace app
