/*
 * Checks the tap timing of the built-in players and the record kept of their taps. The timing
 * tests build a TapNeed, give it to timeTap with a seeded engine::Random, and compare either the
 * exact aim or, through sample(), the mean and spread of thousands of taps. Other checks hold the
 * named profiles in order of skill. The last test feeds hand-made timings to a TapRecord and reads
 * back its counts, averages and JSON.
 */
#include "game/autoplay/HumanPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {
namespace {

using human_profiles::FIRST_TIME;
using human_profiles::HUMAN;
using human_profiles::NOVICE;
using human_profiles::SKILLED;

// Times are in seconds, with the mean counted from the `from` given to sample(); the two counters
// say how many taps carried each flag.
struct Stats {
    double mean = 0.0, sd = 0.0;
    int reacted = 0, crowded = 0;
};

/// Times the same need many times over and measures where the taps land.
Stats sample(const HumanProfile& profile, const TapNeed& need, double from, int n = 4000) {
    // The same seed for each call makes results repeatable and lets two needs be compared from the
    // same starting draw.
    engine::Random random(99);
    std::vector<double> at;
    Stats s;
    for (int i = 0; i < n; ++i) {
        const TapTiming t = timeTap(profile, need, random);
        EXPECT_GE(t.tapAt, need.now);
        at.push_back(t.tapAt - from);
        s.reacted += t.reacted;
        s.crowded += t.crowded;
    }
    for (double v : at) s.mean += v / n;
    for (double v : at) s.sd += (v - s.mean) * (v - s.mean) / (n - 1);
    s.sd = std::sqrt(s.sd);
    return s;
}

// Addresses are compared, so the lookup must return the profile itself, not a copy.
TEST(HumanPlayer, FindsEachLevelByName) {
    EXPECT_EQ(findHumanProfile("first-time"), &FIRST_TIME);
    EXPECT_EQ(findHumanProfile("novice"), &NOVICE);
    EXPECT_EQ(findHumanProfile("human"), &HUMAN);
    EXPECT_EQ(findHumanProfile("skilled"), &SKILLED);
    EXPECT_EQ(findHumanProfile("perfect"), nullptr);
    EXPECT_EQ(findHumanProfile(""), nullptr);
}

TEST(HumanPlayer, AnAnticipatedTapSpreadsAroundItsAimLikeTapsToABeat) {
    // Seen long ago, due a reaction time from now: no reaction delay, only the rhythm's spread.
    for (const HumanProfile* p : {&NOVICE, &HUMAN, &SKILLED}) {
        SCOPED_TRACE(p->name);
        TapNeed need;
        need.now = 10.0;
        need.early = 10.0 + p->reactionMean;
        need.late = need.early + 1.0;
        need.seenAt = 8.0;
        // Independent errors add as squares: the rhythm's own, and 5% of the wait from now to
        // early, which here equals reactionMean. A wait of 0.25 s brings in 0.0125 s.
        const double spread = std::hypot(p->tapSpread, 0.05 * p->reactionMean);
        const Stats s = sample(*p, need, need.early);
        EXPECT_EQ(s.reacted, 0);
        EXPECT_EQ(s.crowded, 0);
        // Over 4000 taps the mean itself wavers by about spread / 63, under 1 ms for a 50 ms
        // spread, so 4 ms leaves ample room.
        EXPECT_NEAR(s.mean, 2.0 * spread, 0.004) << "aims two spreads inside the early edge";
        EXPECT_NEAR(s.sd, spread, spread * 0.06);
    }
    EXPECT_GT(NOVICE.tapSpread, HUMAN.tapSpread);
    EXPECT_GT(HUMAN.tapSpread, SKILLED.tapSpread);
    EXPECT_GE(HUMAN.tapSpread, 0.030);
    EXPECT_LE(HUMAN.crowdedSpread, 0.060);
}

TEST(HumanPlayer, TapsSpreadMoreWhenTheOtherHandTapsCloseBy) {
    TapNeed need;
    need.now = 10.0;
    need.early = 10.2;
    need.late = 11.0;
    need.seenAt = 9.0;
    const Stats alone = sample(HUMAN, need, need.early);
    // The other hand's tap is 0.1 s past the early edge here and 0.4 s past it below. All 4000
    // taps must carry the flag, not just a share.
    need.otherHandAt = 10.3;
    const Stats together = sample(HUMAN, need, need.early);
    EXPECT_EQ(together.crowded, 4000);
    EXPECT_GT(together.sd, alone.sd * 1.3);
    need.otherHandAt = 10.6;  // far enough apart not to interfere
    EXPECT_EQ(sample(HUMAN, need, need.early).crowded, 0);
}

TEST(HumanPlayer, ANeedSeenTooLateIsAnsweredAReactionTimeAfterTheEyesArrive) {
    for (const HumanProfile* p : {&NOVICE, &HUMAN, &SKILLED}) {
        SCOPED_TRACE(p->name);
        TapNeed need;
        need.now = 20.0;
        need.seenAt = 20.0;  // the eyes have just arrived
        need.early = 20.0;   // and the tap is due now
        need.late = 20.6;
        // The tap cannot be anticipated, so it is measured from seenAt; the 0.6 s window leaves
        // room for the reaction.
        const Stats s = sample(*p, need, need.seenAt);
        EXPECT_EQ(s.reacted, 4000);
        EXPECT_NEAR(s.mean, p->reactionMean, 0.004);
        EXPECT_NEAR(s.sd, p->reactionSd, p->reactionSd * 0.1);
    }
    EXPECT_GE(HUMAN.reactionMean, 0.200);
    EXPECT_LE(HUMAN.reactionMean, 0.250);
    EXPECT_GT(NOVICE.reactionMean, HUMAN.reactionMean);
    EXPECT_LT(SKILLED.reactionMean, HUMAN.reactionMean);
}

TEST(HumanPlayer, TimingAMomentFurtherAheadIsLessExact) {
    TapNeed need;
    need.now = 0.0;
    need.seenAt = -1.0;
    need.early = 0.3;
    need.late = 5.0;
    // Only the wait changes, from 0.3 s to 0.8 s, so its 5% share grows from 0.015 to 0.04 s. With
    // a tapSpread of 0.04 the total would go from about 0.043 to 0.057.
    const double nearSd = sample(HUMAN, need, need.early).sd;
    need.early = 0.8;
    EXPECT_GT(sample(HUMAN, need, need.early).sd, nearSd * 1.1);
}

// Not knowing the window yet, a player aims for the end of the bar it sees; the lesson of each
// hop moves the aim back inside the window as a power of practice.
TEST(HumanPlayer, AWindowNotYetLearntIsAimedTowardsTheEndOfTheBar) {
    TapNeed need;
    need.now = 10.0;
    need.seenAt = 9.0;
    need.early = 10.3;
    need.late = 10.9;
    // The aim with nothing misjudged: two spreads inside the early edge, 0.3 being the wait from
    // now. From here it slides in a straight line to need.late, so 0.5 lands midway.
    const double known = need.early + 2.0 * std::hypot(HUMAN.tapSpread, 0.05 * 0.3);
    struct Case {
        double misjudged, aim;
    };
    for (const Case c :
         {Case{0.0, known}, Case{0.5, 0.5 * (known + need.late)}, Case{1.0, need.late}}) {
        SCOPED_TRACE(c.misjudged);
        need.misjudged = c.misjudged;
        engine::Random random(5);
        EXPECT_NEAR(timeTap(HUMAN, need, random).aimedAt, c.aim, 1e-9);
    }
}

TEST(HumanPlayer, WhatIsMisjudgedOfTheWindowFallsAsAPowerOfPractice) {
    // The values fit 1 / sqrt(1 + hops): 3 gives 1/2 and 99 gives 1/10. A negative count is
    // treated as none.
    EXPECT_DOUBLE_EQ(misjudged(0.0), 1.0);
    EXPECT_DOUBLE_EQ(misjudged(3.0), 0.5);
    EXPECT_DOUBLE_EQ(misjudged(99.0), 0.1);
    EXPECT_DOUBLE_EQ(misjudged(-4.0), 1.0);
    // Each level has more hops behind it than the one before, so knows the window better.
    const HumanProfile* levels[] = {&FIRST_TIME, &NOVICE, &HUMAN, &SKILLED};
    // Neighbours are compared: what is misjudged must fall strictly, while wrongSide and earlyBias
    // may stay level.
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(levels[i]->name);
        EXPECT_LT(misjudged(levels[i]->experience), misjudged(levels[i - 1]->experience));
        EXPECT_LE(levels[i]->wrongSide, levels[i - 1]->wrongSide);
        EXPECT_LE(levels[i]->earlyBias, levels[i - 1]->earlyBias);
    }
    EXPECT_GT(FIRST_TIME.reactionMean, NOVICE.reactionMean);
    EXPECT_GT(FIRST_TIME.tapSpread, NOVICE.tapSpread);
}

TEST(HumanPlayer, AShortWindowIsAimedAtItsMiddle) {
    TapNeed need;
    need.now = 5.0;
    need.seenAt = 4.0;
    need.early = 5.3;
    need.late = 5.34;  // shorter than two spreads
    // HUMAN's tapSpread is held to at least 0.030 s above, so two spreads would aim at 5.36 or
    // later, past the late edge.
    engine::Random random(3);
    EXPECT_NEAR(timeTap(HUMAN, need, random).aimedAt, 5.32, 1e-9);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST(TapRecord, SortsEachTapByHowItWasTimedAndMeasuresWhenItWentIn) {
    TapRecord record;
    TapTiming reacted;
    reacted.reacted = true;
    reacted.aimedAt = 1.25;
    record.tap(reacted, 1.0, 1.25, false);  // 250 ms after seeing
    // aimedAt is still 1.25 here, so the expected 350 ms shows that a reaction is measured from
    // the time of seeing, not from the aim.
    record.tap(reacted, 2.0, 2.35, true);   // 350 ms
    TapTiming alone;
    alone.aimedAt = 5.0;
    record.tap(alone, 4.0, 5.01, false);  // 10 ms late
    record.tap(alone, 4.0, 4.99, false);  // then 10 ms early
    // Aimed at 6.0 and in at 5.97, so 30 ms early; with the tap at 2.35 it makes the two blind
    // ones.
    record.tap({6.0, 6.0, false, false}, 5.0, 5.97, true);
    TapTiming crowded;
    crowded.crowded = true;
    crowded.aimedAt = 8.0;
    record.tap(crowded, 7.0, 8.05, false);
    record.glance();
    record.glance();

    EXPECT_EQ(record.taps(), 6);
    EXPECT_EQ(record.blind(), 2);
    EXPECT_EQ(record.glances(), 2);
    EXPECT_EQ(record.reaction().count, 2);
    EXPECT_NEAR(record.reaction().mean, 0.300, 1e-12);
    // 250 and 350 ms lie 50 ms either side of the mean: (0.0025 + 0.0025) / 1 = 0.005, whose root
    // is 0.0707 s, written out below as 70.7 ms.
    EXPECT_NEAR(record.reaction().sd(), std::sqrt(0.005), 1e-12);
    ASSERT_EQ(record.alone().count, 3);
    EXPECT_NEAR(record.alone().mean, (0.01 - 0.01 - 0.03) / 3.0, 1e-12);
    EXPECT_EQ(record.crowded().count, 1);
    EXPECT_DOUBLE_EQ(record.crowded().sd(), 0.0) << "one tap has no spread";

    nlohmann::ordered_json out;
    record.write(out);
    EXPECT_EQ(out["count"], 6);
    EXPECT_DOUBLE_EQ(out["reactionMs"].get<double>(), 300.0);
    EXPECT_DOUBLE_EQ(out["reactionSdMs"].get<double>(), 70.7);
    EXPECT_DOUBLE_EQ(out["crowdedMs"].get<double>(), 50.0);
}

}  // namespace
}  // namespace game
