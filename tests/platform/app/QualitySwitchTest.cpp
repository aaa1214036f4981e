/*
 * Drives a QualitySwitch with made-up frame times and an in-memory preference store, then checks
 * the quality it stands at and what it left in the store. Two stored keys matter: the user's
 * choice, which a forced option writes or clears as the switch is built, and the last standing,
 * which judged play moves. Preferences therefore have to be set before the switch is constructed.
 * The play helper turns seconds and a frame rate into single frame calls and counts the reported
 * changes, so a test can tell one drop from several.
 */
#include "platform/app/QualitySwitch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/prefs/PrefStore.h"

namespace engine {
namespace {

constexpr const char* kKey = QualitySwitch::kPrefKey;

constexpr const char* kChoice = QualitySwitch::kChoiceKey;
constexpr int kLow = QualitySwitch::kStoredLow;
constexpr int kHigh = QualitySwitch::kStoredHigh;

TEST(QualitySwitch, StartsFromTheUsersChoiceOrWhereItLastStood) {
    struct Case {
        std::string name;
        std::string forced;  // --quality
        int choice, last;    // stored; 0: nothing
        Quality expected;
        bool judged;
        int choiceAfter;
    };
    const std::vector<Case> cases = {
        {"nothing stored: high, judged", "", 0, 0, Quality::High, true, 0},
        {"last stood low: starts low, judged again", "", 0, kLow, Quality::Low, true, 0},
        {"last stood high", "", 0, kHigh, Quality::High, true, 0},
        {"an unknown stored value: high", "", 0, 7, Quality::High, true, 0},
        {"the user chose low", "", kLow, kHigh, Quality::Low, false, kLow},
        {"the user chose high", "", kHigh, kLow, Quality::High, false, kHigh},
        {"--quality low is remembered", "low", 0, 0, Quality::Low, false, kLow},
        {"--quality high overrides a chosen low", "high", kLow, kLow, Quality::High, false, kHigh},
        {"--quality auto gives the choice back", "auto", kHigh, kLow, Quality::Low, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPrefStore prefs;
        // Zero leaves the key unset, so reading back the fallback of 0 below also shows that
        // nothing was written.
        if (c.choice) prefs.setInt(kChoice, c.choice);
        if (c.last) prefs.setInt(kKey, c.last);
        Options options;
        options.quality = c.forced;
        QualitySwitch q(options, prefs, true, 60);
        EXPECT_EQ(q.quality(), c.expected);
        EXPECT_EQ(q.judged(), c.judged);
        EXPECT_EQ(prefs.getInt(kChoice, 0), c.choiceAfter);
        EXPECT_EQ(prefs.getInt(kKey, 0), c.last) << "where it stood is only moved by play";
    }
}

/// `seconds` of frames at `fps`, a run being played or not; the number of changes reported.
int play(QualitySwitch& q, double seconds, double fps, bool playing = true) {
    // The product is cut to a whole number of frames: 10 seconds at 30 frames a second make 300
    // calls of 1/30 s each.
    int changes = 0;
    for (int f = 0; f < static_cast<int>(seconds * fps); ++f)
        changes += q.frame(1.0 / fps, playing) ? 1 : 0;
    return changes;
}

TEST(QualitySwitch, SlowPlayDropsToLowForNowAndHighIsTriedAgain) {
    MemoryPrefStore prefs;
    QualitySwitch q(Options{}, prefs, true, 60);
    EXPECT_EQ(play(q, 10, 60), 0);
    EXPECT_EQ(q.quality(), Quality::High);
    // Half the target rate of 60 has to give one change in these 300 frames; more would mean the
    // switch flaps between levels.
    EXPECT_EQ(play(q, 10, 30), 1);
    EXPECT_EQ(q.quality(), Quality::Low);
    EXPECT_EQ(prefs.getInt(kKey, 0), kLow) << "the next launch starts here";
    EXPECT_EQ(prefs.getInt(kChoice, 0), 0) << "not the user's choice";
    // The 5 seconds on top of the retry time leave room for the retry to happen and for High to
    // hold afterwards.
    EXPECT_EQ(play(q, QualityGovernor::kRetrySeconds + 5, 60), 1);
    EXPECT_EQ(q.quality(), Quality::High);
    EXPECT_EQ(prefs.getInt(kKey, 0), kHigh);
}

TEST(QualitySwitch, OnlyPlayIsJudged) {
    MemoryPrefStore prefs;
    QualitySwitch q(Options{}, prefs, true, 60);
    EXPECT_EQ(play(q, 30, 20, false), 0) << "a slow home screen or pause says nothing";
    EXPECT_EQ(q.quality(), Quality::High);
    for (int i = 0; i < 10; ++i) {  // short runs between menus: no streak of three seconds
        EXPECT_EQ(play(q, 2, 30, true), 0);
        EXPECT_EQ(play(q, 1, 30, false), 0);
    }
    // The ten rounds add up to 20 seconds of slow play, twice what caused the drop in the test
    // above, so slow time is not summed across breaks.
    EXPECT_EQ(q.quality(), Quality::High);
    EXPECT_EQ(prefs.getInt(kKey, 0), 0);
}

TEST(QualitySwitch, ChosenOrRecordedRunsAreNotJudged) {
    struct Case {
        std::string name;
        std::string forced;
        bool live;
    };
    for (const Case& c :
         std::vector<Case>{{"forced high", "high", true}, {"fixed-frame recording", "", false}}) {
        SCOPED_TRACE(c.name);
        MemoryPrefStore prefs;
        Options options;
        options.quality = c.forced;
        // Either condition is enough by itself: one row is live but forced, the other is unforced
        // but not live.
        QualitySwitch q(options, prefs, c.live, 60);
        EXPECT_EQ(play(q, 10, 20), 0);
        EXPECT_EQ(q.quality(), Quality::High);
        EXPECT_NE(prefs.getInt(kKey, 0), kLow);
    }
}

}  // namespace
}  // namespace engine
