/*
 * Checks how a quality switch picks its starting level and when it lowers it during play. Each
 * switch gets its own in-memory preference store, and the checks look at both the reported level
 * and what the store holds afterwards, because a choice has to outlast the run. Time is simulated
 * by passing frame durations, so nothing waits on a real clock.
 */
#include "platform/app/QualitySwitch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/prefs/PrefStore.h"

namespace engine {
namespace {

constexpr const char* kKey = QualitySwitch::kPrefKey;

TEST(QualitySwitch, StartsFromTheForcedOrStoredChoice) {
    struct Case {
        std::string name;
        std::string forced;  // --quality
        int stored;          // 0: nothing stored
        Quality expected;
        int storedAfter;
    };
    const std::vector<Case> cases = {
        {"nothing stored: high", "", 0, Quality::High, 0},
        {"stored low", "", QualitySwitch::kStoredLow, Quality::Low, QualitySwitch::kStoredLow},
        {"stored high", "", QualitySwitch::kStoredHigh, Quality::High, QualitySwitch::kStoredHigh},
        {"an unknown stored value: high", "", 7, Quality::High, 7},
        {"forced low is remembered", "low", 0, Quality::Low, QualitySwitch::kStoredLow},
        {"forced high overrides a stored low", "high", QualitySwitch::kStoredLow, Quality::High,
         QualitySwitch::kStoredHigh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPrefStore prefs;
        // Zero stands for an absent key, so nothing is written then; the final read falls back to
        // 0 and so shows that the key was left alone.
        if (c.stored) prefs.setInt(kKey, c.stored);
        Options options;
        options.quality = c.forced;
        QualitySwitch q(options, prefs, true, 60);
        EXPECT_EQ(q.quality(), c.expected);
        EXPECT_EQ(prefs.getInt(kKey, 0), c.storedAfter);
    }
}

/// Ten seconds of frames at `fps`; the number of times the switch reported a drop.
int playTenSeconds(QualitySwitch& q, double fps) {
    int drops = 0;
    // At 30 fps this feeds 300 frames of 1/30 s. It counts every true result instead of stopping
    // at the first, so a drop reported twice would show as 2.
    for (int f = 0; f < static_cast<int>(10 * fps); ++f) drops += q.frame(1.0 / fps) ? 1 : 0;
    return drops;
}

TEST(QualitySwitch, SlowLivePlayDropsToLowAndRemembersIt) {
    MemoryPrefStore prefs;
    QualitySwitch q(Options{}, prefs, true, 60);
    EXPECT_EQ(playTenSeconds(q, 60), 0);
    EXPECT_EQ(q.quality(), Quality::High);
    // The same switch goes on from the smooth stretch, so ten good seconds must not hide the slow
    // ones that follow.
    EXPECT_EQ(playTenSeconds(q, 30), 1);
    EXPECT_EQ(q.quality(), Quality::Low);
    EXPECT_EQ(prefs.getInt(kKey, 0), QualitySwitch::kStoredLow);
    EXPECT_EQ(playTenSeconds(q, 60), 0);  // never back up by itself
    EXPECT_EQ(q.quality(), Quality::Low);
}

TEST(QualitySwitch, ForcedOrRecordedRunsAreNotJudged) {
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
        QualitySwitch q(options, prefs, c.live, 60);
        EXPECT_EQ(playTenSeconds(q, 20), 0);
        EXPECT_EQ(q.quality(), Quality::High);
        // Not compared with 0, because a forced high is itself stored, as the first test shows.
        EXPECT_NE(prefs.getInt(kKey, 0), QualitySwitch::kStoredLow);
    }
}

}  // namespace
}  // namespace engine
