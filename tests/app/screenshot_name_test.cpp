/*
 * Seeds a per-process temporary directory with pictures whose numbers have gaps, then asks for
 * several names through one counter and checks that existing files are skipped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/windowed.h"

namespace fs = std::filesystem;

TEST(Screenshots, ANewRunNeverOverwritesTheEarlierRunsPictures) {
    const fs::path dir = fs::temp_directory_path() / ("pocketrace-shots-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // An earlier run left pictures 1, 2 and 4.
    for (int n : {1, 2, 4}) std::ofstream(dir / ("pocketrace-" + std::to_string(n) + ".png")) << "x";

    int shots = 0;  // a new run counts from nothing
    EXPECT_EQ(fs::path(app::nextScreenshotName(dir.string(), shots)).filename(), "pocketrace-3.png");
    EXPECT_EQ(shots, 3);
    std::ofstream(dir / "pocketrace-3.png") << "x";
    EXPECT_EQ(fs::path(app::nextScreenshotName(dir.string(), shots)).filename(), "pocketrace-5.png");
    // Picture 5 was named but never written, so the 6 can only come from the counter passed in and
    // not from a file on disk.
    EXPECT_EQ(fs::path(app::nextScreenshotName(dir.string(), shots)).filename(), "pocketrace-6.png");
    EXPECT_EQ(fs::path(app::nextScreenshotName(dir.string(), shots)).parent_path(), dir);
    fs::remove_all(dir);
}
