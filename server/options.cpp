/*
 * Turns the command line into an Options value and supplies the help text. parseOptions reads the
 * arguments in one pass, checking each value on its own, and leaves checks that span several
 * options until the pass is over, so the order of options doesn't matter. There it loads the
 * regions file through loadRegions, matches the game regions against the resulting list, picks up
 * the secret and adjusts the connection reserve. Failures are reported by returning false with a
 * message in error, and out may then be partly filled.
 */
#include "options.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace prs {

// Only the port default comes from a constant. The other defaults and limits are written out in
// the text, so a change to them elsewhere has to be repeated here.
std::string usage() {
    return "usage: pocketrace-server [options]\n"
           "The realtime networking service of pocketrace: check-in, regions, lobby rooms and their game "
           "servers.\n"
           "\n"
           "  --bind ADDR          address to listen on (default 127.0.0.1; 0.0.0.0 for every interface)\n"
           "  --port N             UDP port to listen on (default " +
           std::to_string(kDefaultPort) +
           "; 0 picks a free one)\n"
           "  --regions FILE       JSON list of regions [{\"name\": \"eu\", \"description\": \"Europe\"}, "
           "...]\n"
           "                       (default: eu, us, asia)\n"
           "  --redis URL          share players, rooms and properties with other processes through Redis\n"
           "                       (redis://HOST:PORT or unix:/PATH; default: this process holds "
           "everything)\n"
           "  --public-host HOST   address clients reach this game server at (default: the bind address)\n"
           "  --game-regions LIST  comma-separated regions this process runs rooms for (default: all)\n"
           "  --lobby-only         run no rooms here (a lobby in front of other game servers)\n"
           "  --secret-file FILE   clients must check in with the key held in FILE\n"
           "                       (or set POCKETRACE_SERVER_SECRET; default: no key)\n"
           "  --max-connections N  connections at once (at most and by default 4000)\n"
           "  --max-connections-per-address N\n"
           "                       connections one address may hold (default 64)\n"
           "  --max-check-ins-per-address N\n"
           "                       players one address may have checked in (default 32)\n"
           "  --reserved-connections N\n"
           "                       connections kept for addresses that hold none yet (default 256)\n"
           "  --check-in-rate N    check-ins one address may make a second (bursts of 4 N; default 5)\n"
           "  --lobby-idle-timeout S\n"
           "                       seconds a checked-in player in no room may stay silent (default 300)\n"
           "  --help               this text\n"
           "\n"
           "Logs connections, rooms and rejected messages to standard output; stops cleanly on SIGINT or "
           "SIGTERM.\n";
}

// Replaces out with the regions in the file. It is left alone if the file can't be read, isn't
// JSON or has the wrong outer shape, but a bad entry stops the loop with the earlier regions
// already in out.
bool loadRegions(const std::string& path, std::vector<RegionEntry>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the regions file " + path;
        return false;
    }
    nlohmann::json j;
    try {
        in >> j;
    } catch (const std::exception& e) {
        error = path + ": not JSON (" + e.what() + ")";
        return false;
    }
    // The array test is needed besides the size tests, because a JSON object has a size too.
    if (!j.is_array() || j.empty() || j.size() > kMaxRegions) {
        error = path + ": expected an array of 1 to " + std::to_string(kMaxRegions) + " regions";
        return false;
    }
    out.clear();
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& e = j[i];
        // Entries are counted from 0 in messages, so "region 0" is the first one.
        std::string where = path + ": region " + std::to_string(i);
        // The order matters: indexing a const JSON object with a key it lacks is undefined, so
        // contains must come before e["name"].
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) {
            error = where + ": \"name\" must be a string";
            return false;
        }
        RegionEntry r;
        r.name = e["name"].get<std::string>();
        if (!isValidId(r.name)) {
            error = where + ": \"name\" must be 1 to 32 printable characters";
            return false;
        }
        if (e.contains("description")) {
            // The length is counted in bytes, so text with multi-byte characters reaches the limit
            // sooner.
            if (!e["description"].is_string() ||
                e["description"].get<std::string>().size() > kMaxTextLength) {
                error = where + ": \"description\" must be a string of at most 255 bytes";
                return false;
            }
            r.description = e["description"].get<std::string>();
        } else {
            r.description = r.name;
        }
        // Checked before the push, so r is compared only with earlier entries and still owns its
        // name for the message.
        for (auto& seen : out)
            if (seen.name == r.name) {
                error = where + ": \"" + r.name + "\" is listed twice";
                return false;
            }
        out.push_back(std::move(r));
    }
    return true;
}

// When an option is repeated the last value wins, except that --game-regions adds to its list.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
    std::string secretFile;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop doesn't read the value as an
        // option. Whatever follows is taken, even another option: "--bind --port" binds to
        // "--port". The reference a still names the option afterwards, which the messages need.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help, so a bad option elsewhere on the line still makes the
            // call fail.
            out.help = true;
        } else if (a == "--bind") {
            if (!value(out.config.bind)) return false;
        } else if (a == "--port") {
            if (!value(v)) return false;
            unsigned port = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
            // from_chars stops at the first character it can't use, so the end test is what
            // refuses "80x". The range is checked before the cast below, which would otherwise
            // turn 70000 into 4464.
            if (v.empty() || ec != std::errc() || end != v.data() + v.size() || port > 65535) {
                error = "--port expects a number from 0 to 65535, not \"" + v + "\"";
                return false;
            }
            out.config.port = static_cast<uint16_t>(port);
        } else if (a == "--regions") {
            if (!value(out.regionsFile)) return false;
        } else if (a == "--redis") {
            if (!value(out.redisUrl)) return false;
        } else if (a == "--public-host") {
            if (!value(out.config.publicHost)) return false;
        } else if (a == "--game-regions") {
            if (!value(v)) return false;
            std::stringstream ss(v);
            // Empty pieces are dropped, so "eu,,us" gives two regions. Spaces are kept: "eu, us"
            // yields " us", which must then match a region name exactly.
            for (std::string r; std::getline(ss, r, ',');)
                if (!r.empty()) out.config.gameRegions.push_back(r);
        } else if (a == "--lobby-only") {
            out.config.lobbyOnly = true;
        } else if (a == "--secret-file") {
            if (!value(secretFile)) return false;
        } else if (a == "--reserved-connections") {
            if (!value(v)) return false;
            size_t n = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            // Unlike the limits below, 0 is accepted here and keeps no connections in reserve.
            if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n > 4000) {
                error = "--reserved-connections expects a number from 0 to 4000, not \"" + v + "\"";
                return false;
            }
            out.config.reservedConnections = n;
        } else if (a == "--max-connections" || a == "--max-connections-per-address" ||
                   a == "--max-check-ins-per-address") {
            if (!value(v)) return false;
            size_t n = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            // ENet numbers at most 4095 peers a host, and the service keeps a few beyond its limit.
            const size_t most = a == "--max-connections" ? 4000 : 100000;
            // One check serves all three options: the connection total stops at 4000, the two
            // per-address limits at 100000. Zero is refused for each.
            if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < 1 || n > most) {
                error = a + " expects a number from 1 to " + std::to_string(most) + ", not \"" + v + "\"";
                return false;
            }
            (a == "--max-connections"               ? out.config.maxConnections
             : a == "--max-connections-per-address" ? out.config.maxConnectionsPerAddress
                                                    : out.config.maxCheckInsPerAddress) = n;
        } else if (a == "--check-in-rate") {
            if (!value(v)) return false;
            double rate = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), rate);
            // Written as !(rate > 0) rather than rate <= 0 so that "nan", which from_chars
            // accepts, is refused too; "inf" fails the upper bound.
            if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !(rate > 0) || rate > 1e6) {
                error = "--check-in-rate expects a number above 0, not \"" + v + "\"";
                return false;
            }
            out.config.checkInRate = rate;
            // The burst follows the rate: 5 a second allows 20 at once.
            out.config.checkInBurst = 4 * rate;
        } else if (a == "--lobby-idle-timeout") {
            if (!value(v)) return false;
            double seconds = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
            // As with the rate, the negated comparison also turns away "nan".
            if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !(seconds > 0) || seconds > 86400) {
                error = "--lobby-idle-timeout expects seconds above 0 and at most 86400, not \"" + v + "\"";
                return false;
            }
            out.config.lobbyIdleTimeout = seconds;
        } else {
            error = "unknown option \"" + a + "\" (see --help)";
            return false;
        }
    }
    // rfind with position 0 can match only at the start, so this is a prefix test. Only the scheme
    // is checked here, not the host, port or path.
    if (!out.redisUrl.empty() && out.redisUrl.rfind("redis://", 0) != 0 &&
        out.redisUrl.rfind("unix:", 0) != 0) {
        error = "--redis expects redis://HOST:PORT or unix:/PATH, not \"" + out.redisUrl + "\"";
        return false;
    }
    // Must come before the loop below, which checks names against config.regions; loading the file
    // replaces that list. Without a file the regions already in the config are used.
    if (!out.regionsFile.empty() && !loadRegions(out.regionsFile, out.config.regions, error)) return false;
    for (auto& g : out.config.gameRegions) {
        bool known = false;
        for (auto& r : out.config.regions)
            known |= r.name == g;
        if (!known) {
            error = "--game-regions names \"" + g + "\", which is not in the region list";
            return false;
        }
    }
    // A secret file takes precedence: the environment variable is looked at only when no file was
    // named.
    if (!secretFile.empty()) {
        std::ifstream in(secretFile);
        if (!in) {
            error = "cannot read the secret file " + secretFile;
            return false;
        }
        // Only the first line is the key, without its newline; later lines are ignored.
        std::getline(in, out.config.secret);
        // An empty first line is an error, so a blank file can't pass for having set no key.
        if (out.config.secret.empty()) {
            error = "the secret file " + secretFile + " is empty";
            return false;
        }
    } else if (const char* env = std::getenv("POCKETRACE_SERVER_SECRET"); env && *env) {
        // Reached only for a non-empty value; a variable set to nothing counts as not set.
        out.config.secret = env;
    }
    // A reserve that would swallow the whole limit is cut to a sixteenth instead of being refused:
    // 256 reserved with --max-connections 100 becomes 6, and a limit below 16 leaves none. It runs
    // after the loop because either option may come first.
    if (out.config.reservedConnections >= out.config.maxConnections)
        out.config.reservedConnections = out.config.maxConnections / 16;
    // Placed after both sources so that one check covers the file and the environment alike.
    if (out.config.secret.size() > kMaxTextLength) {
        error = "the secret is longer than 255 bytes";
        return false;
    }
    return true;
}

}  // namespace prs
