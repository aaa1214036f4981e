// The ghost in the window: with the setting on, the best run's balls are drawn (the frame's
// pixels differ from the same run with it off), and the run is the same to the byte: its
// replay and its state dump are identical either way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/render/gl/StbImage.h"
#include "scenarios/ProcessHelpers.h"

namespace {

using scenario::runDuohop;
using scenario::TempDir;
namespace fs = std::filesystem;

struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    explicit Pixels(const std::string& file) {
        int n = 0;
        if (unsigned char* px = stbi_load(file.c_str(), &width, &height, &n, 3)) {
            rgb.assign(px, px + width * height * 3);
            stbi_image_free(px);
        }
    }
};

TEST(GhostWindow, TheGhostIsDrawnAndTheRunIsTheSameToTheByte) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    TempDir dir;
    const std::string assets = "--assets '" + std::string(DUOHOP_TEST_ASSETS) + "'";
    const std::string prefs = dir.file("prefs.db");
    // A best run to race: the first-time player's first run (seed 4) falls after 33 s.
    const auto best =
        runDuohop("--headless " + assets +
                  " --autoplay=first-time --seed 4 --seconds 40 --prefs '" + prefs + "'");
    ASSERT_EQ(best.status, 0) << best.out;
    ASSERT_TRUE(fs::exists(dir.file("prefs.ghost")));
    const fs::path kept = dir.path / "kept";
    fs::create_directory(kept);
    for (const char* f : {"prefs.db", "prefs.scores.db", "prefs.ghost"})
        if (fs::exists(dir.path / f)) fs::copy_file(dir.path / f, kept / f);

    // Another seed's run, 6 s in, from the same saved state, with the ghost off and on.
    std::string replay[2], dump[2];
    for (int on = 0; on < 2; ++on) {
        for (const auto& f : fs::directory_iterator(kept))
            fs::copy_file(f.path(), dir.path / f.path().filename(),
                          fs::copy_options::overwrite_existing);
        const std::string tag = on ? "on" : "off";
        // The same outputs both times: the dump names the replay it records.
        const auto r = runDuohop(assets +
                                 " --width 540 --height 960 --autoplay=first-time --seed 9 "
                                 "--seconds 6 --prefs '" +
                                 prefs + "' --ghost " + tag + " --screenshot '" +
                                 dir.file(tag + ".png") + "' --record '" + dir.file("run.dhr") +
                                 "' --dump '" + dir.file("run.json") + "'");
        ASSERT_EQ(r.status, 0) << r.out;
        replay[on] = scenario::readFile(dir.file("run.dhr"));
        dump[on] = scenario::readFile(dir.file("run.json"));
    }
    ASSERT_FALSE(replay[0].empty());
    EXPECT_TRUE(replay[0] == replay[1]) << "the ghost changed the replay";
    EXPECT_EQ(dump[0], dump[1]) << "the ghost changed the state";

    // The ghost's balls show: pixels differ on the track, and nowhere in the UI at the top.
    const Pixels off(dir.file("off.png")), on(dir.file("on.png"));
    ASSERT_EQ(off.rgb.size(), on.rgb.size());
    ASSERT_FALSE(off.rgb.empty());
    int differing = 0, differingTop = 0;
    for (int y = 0; y < off.height; ++y)
        for (int x = 0; x < off.width; ++x) {
            const size_t i = static_cast<size_t>(y * off.width + x) * 3;
            int d = 0;
            for (int c = 0; c < 3; ++c) d += std::abs(int(off.rgb[i + c]) - int(on.rgb[i + c]));
            if (d <= 24) continue;
            ++differing;
            if (y < off.height / 8) ++differingTop;
        }
    // Two balls of about 40 px across at 540 x 960, translucent.
    EXPECT_GT(differing, 600);
    EXPECT_EQ(differingTop, 0);
}

}  // namespace
