#pragma once
// A fresh folder per test, removed afterwards; and a log that records its lines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace prefstest {

/// A unique temporary folder that lives as long as the object.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string tmpl = (std::filesystem::path(testing::TempDir()) / "pocketrace-prefs-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        EXPECT_NE(made, nullptr);
        path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

/// A Log whose lines (diagnostic and errors) are kept in `lines`.
struct RecordingLog {
    pr::Log log;
    std::vector<std::string> lines;
    RecordingLog() {
        log.setSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    std::string all() const {
        std::string s;
        for (auto& l : lines)
            s += l + "\n";
        return s;
    }
};

}  // namespace prefstest
