#pragma once
// The command line of pocketrace-server.

#include <string>
#include <vector>

#include "server.h"

namespace prs {

struct Options {
    ServerConfig config;
    std::string regionsFile;
    std::string redisUrl;
    bool help = false;
};

/// The --help text.
std::string usage();
/// Reads the command line into options; false with `error` set on a bad option or value.
/// Reads the regions file and the secret (from --secret-file or POCKETRACE_SERVER_SECRET) too.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
/// Reads a regions file: a JSON array of {"name": ..., "description": ...}.
bool loadRegions(const std::string& path, std::vector<RegionEntry>& out, std::string& error);

}  // namespace prs
