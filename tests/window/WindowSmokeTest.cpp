// The real game in a window: a scripted run is started from the home screen, and the
// screenshot must show the track, both balls and the score; the window must play exactly the
// run the headless driver plays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/render/gl/StbImage.h"

#include "scenarios/ProcessHelpers.h"
#include "support/ScopedEnv.h"

namespace {

using scenario::runDuohop;
using scenario::TempDir;

constexpr int kW = 540, kH = 960;

/// Press Play, then the how-to-play screen's Play (a fresh store shows it); no hops, so at 3 s
/// both balls still roll on their start runways while the first cubes sink into place.
constexpr const char* kStartRun =
    "0.5 press PlayButton\n"
    "1.0 press How2PlayPlayButton\n";

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    bool load(const std::string& file) {
        int n = 0;
        unsigned char* px = stbi_load(file.c_str(), &width, &height, &n, 4);
        if (!px) return false;
        rgba.assign(px, px + width * height * 4);
        stbi_image_free(px);
        return true;
    }
    /// Pixels within the region (fractions of the image, y from the top) that pass `test`.
    int count(float x0, float y0, float x1, float y1,
              const std::function<bool(int, int, int)>& test) const {
        int n = 0;
        for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
            for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
                const unsigned char* p = &rgba[static_cast<size_t>((y * width + x) * 4)];
                if (test(p[0], p[1], p[2])) ++n;
            }
        return n;
    }
};

std::string writeScript(const TempDir& dir, const std::string& text) {
    const std::string path = dir.file("script.txt");
    std::ofstream(path) << text;
    return path;
}

std::string windowArgs(const std::string& script, double seconds) {
    return "--assets '" + std::string(DUOHOP_TEST_ASSETS) + "' --width " + std::to_string(kW) +
           " --height " + std::to_string(kH) + " --script '" + script + "' --seconds " +
           std::to_string(seconds);
}

/// The dump up to the engine's device record, which only the headless device keeps.
std::string comparable(const std::string& dump) {
    return dump.substr(0, dump.find("\"prefs\""));
}

class WindowSmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    }
    TempDir dir;
};

TEST_F(WindowSmokeTest, ARunShowsTheTrackBothBallsAndTheScore) {
    const std::string shot = dir.file("run.png");
    auto r =
        runDuohop(windowArgs(writeScript(dir, kStartRun), 3.0) + " --screenshot '" + shot + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    Image img;
    ASSERT_TRUE(img.load(shot));
    ASSERT_EQ(img.width, kW);
    ASSERT_EQ(img.height, kH);

    // Not a black or blank frame: the scene fills the view.
    const int lit = img.count(0, 0, 1, 1, [](int r, int g, int b) { return r + g + b > 60; });
    EXPECT_GT(lit, kW * kH / 3);

    // The left ball wears kit 0's pink and the right ball its cyan, each in the lower half of
    // its own side.
    auto pink = [](int r, int g, int b) { return r > 200 && g < 140 && b > 90 && b < 230; };
    auto cyan = [](int r, int g, int b) { return r < 140 && g > 190 && b > 200; };
    EXPECT_GT(img.count(0.0f, 0.5f, 0.5f, 0.95f, pink), 150);
    EXPECT_EQ(img.count(0.5f, 0.5f, 1.0f, 0.95f, pink), 0);
    EXPECT_GT(img.count(0.5f, 0.5f, 1.0f, 0.95f, cyan), 150);

    // Glowing level-0 cubes (#15acf2) ahead on both tracks, above the balls.
    auto trackBlue = [](int r, int g, int b) {
        return r < 150 && g > 140 && b > 200 && b > r + 60;
    };
    EXPECT_GT(img.count(0.0f, 0.2f, 0.5f, 0.5f, trackBlue), 40);
    EXPECT_GT(img.count(0.5f, 0.2f, 1.0f, 0.5f, trackBlue), 40);

    // The HUD: the white score at the top centre and the gold bonus counter at the top right.
    auto white = [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; };
    EXPECT_GT(img.count(0.35f, 0.0f, 0.65f, 0.16f, white), 300);
    auto gold = [](int r, int g, int b) { return r > 220 && g > 160 && b < 120; };
    EXPECT_GT(img.count(0.65f, 0.0f, 1.0f, 0.12f, gold), 100);
}

TEST_F(WindowSmokeTest, TheHomeScreenDimsTheSceneBehindItsButtons) {
    const std::string home = dir.file("home.png"), run = dir.file("run.png");
    const std::string script = writeScript(dir, kStartRun);
    ASSERT_EQ(runDuohop(windowArgs(script, 0.4) + " --screenshot '" + home + "'").status, 0);
    ASSERT_EQ(runDuohop(windowArgs(script, 3.0) + " --screenshot '" + run + "'").status, 0);
    Image h, p;
    ASSERT_TRUE(h.load(home));
    ASSERT_TRUE(p.load(run));
    // The left ball, on its start runway at the left edge, shines in play but only glimmers
    // through the home screen's overlay.
    auto pink = [](int r, int g, int b) { return r > 200 && g < 140 && b > 90 && b < 230; };
    const int dimmed = h.count(0.0f, 0.6f, 0.3f, 0.76f, pink),
              shining = p.count(0.0f, 0.6f, 0.3f, 0.76f, pink);
    EXPECT_GT(shining, 100);
    EXPECT_LT(dimmed * 10, shining);
    // The magenta Play button sits in the middle of the home screen.
    auto magenta = [](int r, int g, int b) { return r > 180 && g < 90 && b > 130; };
    EXPECT_GT(h.count(0.35f, 0.4f, 0.65f, 0.62f, magenta), 2000);
}

TEST_F(WindowSmokeTest, TheWindowPlaysTheSameRunAsTheHeadlessDriver) {
    // Hops on both sides, so the balls, the score and the track all move.
    const std::string script = writeScript(dir, std::string(kStartRun) +
                                                    "2.0 tap left\n"
                                                    "2.3 tap right\n"
                                                    "3.1 tap left\n");
    const std::string windowDump = dir.file("window.json"),
                      headlessDump = dir.file("headless.json");
    auto w = runDuohop(windowArgs(script, 4.0) + " --dump '" + windowDump + "'");
    ASSERT_EQ(w.status, 0) << w.out;
    auto h = runDuohop("--headless " + windowArgs(script, 4.0) + " --dump '" + headlessDump + "'");
    ASSERT_EQ(h.status, 0) << h.out;
    const std::string a = scenario::readFile(windowDump), b = scenario::readFile(headlessDump);
    ASSERT_NE(a.find("\"balls\""), std::string::npos);
    EXPECT_EQ(scenario::jsonInt(a, "frame"), 240);
    EXPECT_EQ(comparable(a), comparable(b));
}

TEST_F(WindowSmokeTest, BadInputIsReportedBeforeAWindowOpens) {
    const std::string script = writeScript(dir, "0.5 press\n");
    auto r = runDuohop(windowArgs(script, 1.0));
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("script.txt:1"), std::string::npos) << r.out;

    auto missing = runDuohop("--assets '" + dir.file("no-such-folder") + "' --seconds 0.1");
    EXPECT_EQ(missing.status, 3) << missing.out;
    EXPECT_NE(missing.out.find("does not exist"), std::string::npos) << missing.out;
}

}  // namespace

namespace {

using testsupport::ScopedEnv;

/// Lines of `text` that contain `needle` (every non-empty line when it is empty).
int linesWith(const std::string& text, const std::string& needle) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += !line.empty() && line.find(needle) != std::string::npos;
    return n;
}

TEST(WindowWithoutSound, SaysSoInExactlyOneLine) {
    // ALSA with a configuration that names no device stands for a machine without a sound
    // card, whatever this machine has; left alone, ALSA's library prints its own errors.
    TempDir dir;
    const std::string conf = dir.file("alsa.conf");
    std::ofstream(conf) << "";
    const ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    const ScopedEnv alsa("ALSA_CONFIG_PATH", conf);
    const auto r = runDuohop("--assets '" + std::string(DUOHOP_TEST_ASSETS) +
                             "' --seconds 0.3 --screenshot '" + dir.file("shot.png") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(linesWith(r.out, "ALSA lib"), 0) << r.out;
    EXPECT_EQ(linesWith(r.out, "without sound"), 1) << r.out;
    EXPECT_EQ(linesWith(r.out, ""), 1) << r.out;  // and nothing else
}

}  // namespace
// A save that fails shows a notice at the bottom of the screen over the game-over screen; the
// run ends with status 1 naming the reason. With writes allowed again the notice is gone.
TEST_F(WindowSmokeTest, AFailedSaveShowsANoticeUntilASaveSucceeds) {
    const std::string db = dir.file("prefs.db"), shot = dir.file("notice.png");
    const std::string script = writeScript(dir, kStartRun);
    const std::string reject =
        "sqlite3 '" + db +
        "' \"CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
        "CREATE TRIGGER a BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no room'); END;"
        "CREATE TRIGGER b BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'no room'); END;\"";
    ASSERT_EQ(std::system(reject.c_str()), 0);
    // At 9 s the first run has ended (about 7.7 s) and the game-over screen is up.
    const std::string args = windowArgs(script, 9.0) + " --prefs '" + db + "' --screenshot '" +
                             shot + "' --dump '" + dir.file("end.json") + "'";
    auto failed = runDuohop(args);
    EXPECT_EQ(failed.status, 1) << failed.out;
    EXPECT_NE(failed.out.find("the database refused the write"), std::string::npos) << failed.out;
    EXPECT_NE(scenario::readFile(dir.file("end.json"))
                  .find("\"SaveNoticeText\": \"Progress could not be saved: the database "
                        "refused the write\""),
              std::string::npos);
    auto amber = [](int r, int g, int b) { return r > 200 && g > 150 && g < 230 && b < 140; };
    Image img;
    ASSERT_TRUE(img.load(shot));
    const int shown = img.count(0.05f, 0.97f, 0.95f, 1.0f, amber);
    EXPECT_GT(shown, 200);

    ASSERT_EQ(std::system(("sqlite3 '" + db + "' 'DROP TRIGGER a; DROP TRIGGER b;'").c_str()), 0);
    auto freed = runDuohop(args);
    EXPECT_EQ(freed.status, 0) << freed.out;
    ASSERT_TRUE(img.load(shot));
    EXPECT_LT(img.count(0.05f, 0.97f, 0.95f, 1.0f, amber), shown / 20);
}

// A preference path that cannot work does not keep the window from opening: one warning,
// then play with preferences in memory and the notice saying so. Headless refuses it.
TEST_F(WindowSmokeTest, AnUnusablePreferencePathIsPlayedFromMemoryWithAWarning) {
    const std::string bad = dir.file(std::string(300, 'x') + "/prefs.db");
    const std::string script = writeScript(dir, kStartRun);
    auto r = runDuohop(windowArgs(script, 0.5) + " --prefs '" + bad + "' --dump '" +
                       dir.file("end.json") + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("kept in memory"), std::string::npos) << r.out;
    EXPECT_NE(scenario::readFile(dir.file("end.json"))
                  .find("\"SaveNoticeText\": \"Progress is not being saved: path too long\""),
              std::string::npos);
    EXPECT_EQ(runDuohop("--headless --seconds 0.5 --prefs '" + bad + "'").status, 3);
}
