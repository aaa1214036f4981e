// Buying kits through scripts in the real binary: the purchase, the kit worn in the next run,
// and a second process on the same preference file.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ProcessHelpers.h"
#include "game/persistence/Constants.h"
#include "platform/prefs/sqlite/SqlitePrefStore.h"

namespace scenario {
namespace {

using game::Constants;
using nlohmann::json;

/// A preference file that already holds `bonus` bonus points.
void seedBonus(const std::string& path, int bonus) {
    engine::SqlitePrefStore::Options quiet;
    quiet.warnOnStderr = false;
    auto opened = engine::SqlitePrefStore::open(path, quiet);
    opened.store->setInt(Constants::BONUS_SCORE, bonus);
    // Flushed here and checked, because the binary opens the same file next. ASSERT returns from
    // the function, which GoogleTest allows only where the return type is void.
    ASSERT_TRUE(opened.store->tryFlush()) << opened.store->lastError();
}

// Runs the binary once with a script and returns its final dump. `name` names both the script and
// the dump, so two runs in one folder need different names.
json runScript(const TempDir& dir, const std::string& name, const std::string& prefs,
               const std::string& script, const char* seconds) {
    const std::string file = dir.file(name + ".txt");
    std::ofstream(file) << script;
    const auto r = runDuohop("--headless --seconds " + std::string(seconds) + " --prefs '" + prefs +
                             "' --script '" + file + "' --dump '" + dir.file(name + ".json") + "'");
    // EXPECT and not ASSERT, because this function returns a value.
    EXPECT_EQ(r.status, 0) << r.out;
    // With exceptions turned off, a missing or broken dump gives a discarded value, so callers
    // check `is_discarded()` before they read it.
    return json::parse(readFile(dir.file(name + ".json")), nullptr, false);
}

// Returns a pointer into `list`, so the parsed dump must outlive it. An entry without an id counts
// as -1, and null means that no entry matched.
const json* findById(const json& list, int id) {
    for (const json& p : list)
        if (p.value("id", -1) == id) return &p;
    return nullptr;
}

TEST(ShopProcess, AKitBoughtInTheChooserIsWornAndKeptByTheNextProcess) {
    TempDir dir;
    const std::string prefs = dir.file("prefs.db");
    seedBonus(prefs, 100);
    // The dump at 1.5 catches the chooser while it is open. The one at the end of the run shows
    // the balls in play, after the chooser has closed.
    const json first = runScript(dir, "first", prefs,
                                 "0.5 press HomeCartButton\n"
                                 "1.0 tap3d BallPanel_2_Bg\n"
                                 "1.5 dump \"" +
                                     dir.file("bought.json") +
                                     "\"\n"
                                     "2.0 tap3d ChooserBackButton\n"
                                     "2.5 press PlayButton\n"
                                     "3.0 press How2PlayPlayButton\n",
                                 "5");
    ASSERT_FALSE(first.is_discarded());
    const json bought = json::parse(readFile(dir.file("bought.json")), nullptr, false);
    ASSERT_FALSE(bought.is_discarded());
    EXPECT_TRUE(bought["chooser"]["open"]);
    // The kit took all 100 points, so the text must already show 0 while the chooser is still
    // open.
    EXPECT_EQ(bought["chooser"]["bonusText"], "0");
    const json* kit2 = findById(bought["chooser"]["panels"], 2);
    ASSERT_NE(kit2, nullptr);
    EXPECT_EQ((*kit2)["locked"], false);
    EXPECT_EQ((*kit2)["chosen"], true);
    EXPECT_EQ((*kit2)["spin"], -1);
    // Only one kit may be worn: buying kit 2 also takes the mark from kit 0.
    EXPECT_EQ((*findById(bought["chooser"]["panels"], 0))["chosen"], false);
    EXPECT_EQ(bought["buttonScales"]["HomeCartButton"].size(), 3u) << bought["buttonScales"];

    EXPECT_EQ(first["gameState"], "Playing");
    for (const json& ball : first["balls"]) {
        // Each side has its own material for a kit. For kit 2, `BallLeft` must wear
        // `Materials/Balls/Left/left_2`, and the other ball the matching one from the right.
        const std::string side = ball["name"] == "BallLeft" ? "Left/left_2" : "Right/right_2";
        EXPECT_EQ(ball["material"], "Materials/Balls/" + side) << ball.dump();
    }

    // This process buys nothing, so the unlocked and chosen kit it shows can only come from the
    // preference file.
    const json second = runScript(dir, "second", prefs, "0.5 press HomeCartButton\n", "1");
    ASSERT_FALSE(second.is_discarded());
    EXPECT_EQ(second["prefs"][Constants::BONUS_SCORE], 0);
    EXPECT_EQ(second["prefs"][Constants::CURRENT_BALL_KIT], 2);
    EXPECT_EQ(second["bonusScore"], 0);
    const json* reopened = findById(second["chooser"]["panels"], 2);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ((*reopened)["locked"], false);
    EXPECT_EQ((*reopened)["chosen"], true);
    // The next kit is still locked, so the purchase opened only the one that was paid for.
    EXPECT_EQ((*findById(second["chooser"]["panels"], 3))["locked"], true);
}

TEST(ShopProcess, ANeonKitBoughtInTheFlatShopIsKeptByTheNextProcess) {
    TempDir dir;
    const std::string prefs = dir.file("prefs.db");
    // Ten points are spent in full by the one purchase below, and the second process must find 0
    // left.
    seedBonus(prefs, 10);
    const json first = runScript(dir, "first", prefs,
                                 "0.5 press HomeCartButton\n"
                                 "1.0 tap3d ChooserNeonButton\n"
                                 "1.5 press NeonKit_3\n",
                                 "2");
    ASSERT_FALSE(first.is_discarded());
    EXPECT_EQ(first["shop"]["open"], true);
    EXPECT_EQ(first["shop"]["tab"], "neons");
    EXPECT_EQ(first["shop"]["currentNeonKit"], 3);
    EXPECT_EQ((*findById(first["shop"]["neonPanels"], 3))["locked"], false);

    // An empty script and a short run: the shop is never opened, so the kit must already be known
    // from the launch.
    const json second = runScript(dir, "second", prefs, "", "0.2");
    ASSERT_FALSE(second.is_discarded());
    EXPECT_EQ(second["prefs"][Constants::BONUS_SCORE], 0);
    EXPECT_EQ(second["prefs"][Constants::CURRENT_NEON_KIT], 3);
    // Each kit has its own key, made of the prefix and the id, and 1 marks it as bought.
    EXPECT_EQ(second["prefs"][Constants::CART_NEON_KIT + "3"], 1);
    EXPECT_EQ(second["shop"]["currentNeonKit"], 3);
}

TEST(ShopProcess, Tap3dOnAnObjectNotInViewStopsWithStatusTwoAndNamesWhatIsTappable) {
    TempDir dir;
    const std::string script = dir.file("s.txt");
    // On the home screen nothing 3D is tappable; in the chooser its panels are.
    std::ofstream(script) << "0.5 tap3d BallPanel_2_Bg\n";
    auto r = runDuohop("--headless --seconds 2 --script '" + script + "'");
    // Status 2 reports a script that cannot be carried out, apart from the 1 and 3 used for
    // refused outputs and preference files.
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("no visible 3D object named 'BallPanel_2_Bg'"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("tappable now: none"), std::string::npos) << r.out;

    // Opening the file again empties it, so the old step is gone. The first line now opens the
    // chooser, which gives the second a list of panels to fail against.
    std::ofstream(script) << "0.5 press HomeCartButton\n1.0 tap3d NoSuchPanel\n";
    r = runDuohop("--headless --seconds 2 --script '" + script + "'");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("s.txt:2:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("'BallPanel_0_Bg'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("'ChooserBackButton'"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace scenario
