/*
 * Runs the game through runDuohop with command-line options and judges it from outside, by exit
 * status, printed text and the JSON dumps it leaves in a temporary folder. Scripted tests write a
 * session file first, pass its path, then read the dumps back; autoplay tests need no files, since
 * their scores are parsed from the printed lines. A non-zero exit status stops a test before it
 * looks at results, except in the bad-input test, where the status is the result. Values that must
 * match are compared between two processes, not with stored expectations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "ProcessHelpers.h"

namespace scenario {
namespace {

// Plays into a run through the how-to-play screen, hops both balls from their first cube onto
// the second, pauses and resumes; nobody hops again, so the run ends a little later.
constexpr const char* kScript = R"(# a short session
0.5 press PlayButton
1.0 press How2PlayPlayButton
7.3 tap left
7.3 tap right
7.8 press PauseButton
8.3 press ResumeButton
8.6 dump {MID}
)";

// Returns the path of a session file whose dump step writes to `mid`. The placeholder has to stay
// in kScript: with no match, find gives npos and replace throws out_of_range.
std::string writeScript(const TempDir& dir, const std::string& mid) {
    std::string text = kScript;
    // 5 is the length of "{MID}", so the path takes the place of the braces too.
    text.replace(text.find("{MID}"), 5, mid);
    const std::string path = dir.file("session.txt");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a process is started to read it.
    std::ofstream(path) << text;
    return path;
}

TEST(HeadlessProcess, TheSameSeedAndScriptGiveTheSameStateTwice) {
    TempDir dir;
    const std::string script = writeScript(dir, dir.file("mid.json"));
    std::string dumps[2], mids[2];
    for (int i = 0; i < 2; ++i) {
        const std::string end = dir.file("end" + std::to_string(i) + ".json");
        const auto r = runDuohop("--headless --seed 5 --seconds 20 --script '" + script +
                                 "' --dump '" + end + "'");
        ASSERT_EQ(r.status, 0) << r.out;
        dumps[i] = readFile(end);
        // Both passes write the same mid.json, because its path is baked into the one script; it
        // has to be read here, before the next pass overwrites it.
        mids[i] = readFile(dir.file("mid.json"));
    }
    EXPECT_EQ(jsonInt(mids[0], "score"), 4) << "two first cubes and two second cubes\n" << mids[0];
    EXPECT_NE(mids[0].find("\"gameState\": \"Playing\""), std::string::npos);
    EXPECT_NE(dumps[0].find("\"gameState\": \"GameOver\""), std::string::npos);
    EXPECT_EQ(dumps[0], dumps[1]);
    EXPECT_EQ(mids[0], mids[1]);
    // Shows that the mid-run dump caught a different state from the final one, so the two
    // equalities above check two separate moments.
    EXPECT_NE(mids[0], dumps[0]);

    // A built-in player's run replays exactly too.
    std::string runs[2];
    // Compares the printed output as a whole, so anything in it that varies between runs, such as
    // a real clock time, would break this.
    for (auto& out : runs) {
        const auto r = runDuohop("--headless --autoplay=human --runs 1 --seed 9 --run-seconds 60");
        ASSERT_EQ(r.status, 0) << r.out;
        out = r.out;
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(HeadlessProcess, TheDumpRecordsTheBuzzesAndTheMusicAsTheyWouldBeFelt) {
    TempDir dir;
    const std::string end = dir.file("end.json");
    const auto r = runDuohop("--headless --seconds 20 --script '" +
                             writeScript(dir, dir.file("mid.json")) + "' --dump '" + end + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto dump = nlohmann::json::parse(readFile(end));
    ASSERT_EQ(dump["gameState"], "GameOver");

    // Two hops at 7.3 s, light and short; then the fall, heavy and long, last of all.
    const auto& pulses = dump["device"]["haptics"];
    // Fatal on a mismatch, because the checks below index pulses 0 to 2.
    ASSERT_EQ(pulses.size(), 3u) << pulses;
    for (int i : {0, 1}) {
        EXPECT_NEAR(pulses[i]["time"].get<double>(), 7.3, 0.02) << pulses;
        EXPECT_LT(pulses[i]["strength"].get<double>(), 0.5);
        EXPECT_LT(pulses[i]["seconds"].get<double>(), 0.05);
    }
    EXPECT_GT(pulses[2]["time"].get<double>(), 7.8) << "after the pause (game time)";
    EXPECT_GT(pulses[2]["strength"].get<double>(), pulses[0]["strength"].get<double>());
    EXPECT_GT(pulses[2]["seconds"].get<double>(), pulses[0]["seconds"].get<double>());

    // The music rose in at launch, held through the pause and played on to the end.
    const auto& music = dump["music"];
    EXPECT_EQ(music["clip"], "Audio/music");
    EXPECT_EQ(music["paused"], false);
    EXPECT_LT(music["volume"].get<double>(), 1.0) << "under the effects";
    std::vector<std::string> actions;
    for (const auto& c : music["changes"]) actions.push_back(c["action"]);
    EXPECT_EQ(actions, (std::vector<std::string>{"play", "pause", "resume"})) << music;
    EXPECT_GT(music["changes"][0]["fade"].get<double>(), 0.5);
}

TEST(HeadlessProcess, ASecondProcessReadsWhatTheFirstStored) {
    TempDir dir;
    // Both launches name this file, and it is all they share: the second gets no script.
    const std::string prefs = dir.file("prefs.db");
    // First launch: through the how-to-play screen into a run that nobody plays: it ends at the
    // end of the first cubes.
    const std::string script = dir.file("first.txt");
    std::ofstream(script) << "0.5 press PlayButton\n1.0 press How2PlayPlayButton\n";
    const auto first = runDuohop("--headless --seconds 15 --prefs '" + prefs + "' --script '" +
                                 script + "' --dump '" + dir.file("first.json") + "'");
    ASSERT_EQ(first.status, 0) << first.out;
    const std::string firstDump = readFile(dir.file("first.json"));
    ASSERT_NE(firstDump.find("\"gameState\": \"GameOver\""), std::string::npos) << firstDump;
    const long long best = jsonInt(firstDump, "best_score1");
    // Without a score above zero, the comparison after the second launch could also pass on a
    // store that kept nothing.
    EXPECT_GT(best, 0);

    // Second launch on the same file, a fresh process: the stored values are there at once.
    const auto second = runDuohop("--headless --frames 3 --prefs '" + prefs + "' --dump '" +
                                  dir.file("second.json") + "'");
    ASSERT_EQ(second.status, 0) << second.out;
    const std::string secondDump = readFile(dir.file("second.json"));
    EXPECT_EQ(jsonInt(secondDump, "best_score1"), best);
    // The first launch went through the how-to-play screen once, and three unscripted frames add
    // nothing to the count.
    EXPECT_EQ(jsonInt(secondDump, "how_2_play_count"), 1);
}

// What the tests need from one printed run; `survived` means the time limit ended it, not a fall.
struct RunLine {
    long long score;
    bool survived;
};

// Keeps the runs in printed order and skips other output, so callers check the size before
// trusting an index.
std::vector<RunLine> parseRuns(const std::string& out) {
    std::vector<RunLine> runs;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 can only match at the start of the line, which makes it a prefix
        // test.
        if (line.rfind("{\"run\":", 0) != 0) continue;
        runs.push_back(
            {jsonInt(line, "score"), line.find("\"ended\":\"time\"") != std::string::npos});
    }
    return runs;
}

TEST(HeadlessProcess, ThePerfectPlayerSurvivesTenLongRuns) {
    const auto r = runDuohop("--headless --autoplay=perfect --runs 10 --run-seconds 600");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto runs = parseRuns(r.out);
    ASSERT_EQ(runs.size(), 10u) << r.out;
    for (const RunLine& run : runs) {
        EXPECT_TRUE(run.survived) << r.out;
        EXPECT_GE(run.score, 1000) << r.out;
    }
}

TEST(HeadlessProcess, AHumanLikePlayerReachesAMedianOfAHundred) {
    const auto r = runDuohop("--headless --autoplay=human --runs 10 --run-seconds 600");
    ASSERT_EQ(r.status, 0) << r.out;
    auto runs = parseRuns(r.out);
    ASSERT_EQ(runs.size(), 10u) << r.out;
    std::sort(runs.begin(), runs.end(),
              [](const RunLine& a, const RunLine& b) { return a.score < b.score; });
    // With ten sorted scores the median lies between indexes 4 and 5. The division is integral: 99
    // and 100 give 99 and fail, 99 and 101 give 100 and pass.
    EXPECT_GE((runs[4].score + runs[5].score) / 2, 100) << r.out;
}

// Reads the median from the summary the process prints, or gives -1 when the key is absent.
double medianScore(const std::string& out) {
    const size_t at = out.find("\"medianScore\":");
    // 14 is the length of the key with its quotes and colon; stod then stops at the first
    // character that is not part of the number.
    return at == std::string::npos ? -1.0 : std::stod(out.substr(at + 14));
}

TEST(HeadlessProcess, TheHumanLikeLevelsScoreInTheirOrder) {
    // Slower reactions, looser timing and less practice fall sooner: first-time < novice <
    // human < skilled.
    double last = -1.0;
    for (const char* level : {"first-time", "novice", "human", "skilled"}) {
        const auto r = runDuohop(std::string("--headless --autoplay=") + level +
                                 " --runs 20 --run-seconds 180");
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_EQ(parseRuns(r.out).size(), 20u) << r.out;
        const double median = medianScore(r.out);
        // Strictly greater, so a tie between neighbouring levels fails. As `last` starts at -1, a
        // missing median (-1) fails even for the first level.
        EXPECT_GT(median, last) << level << "\n" << r.out;
        last = median;
    }
}

TEST(HeadlessProcess, BadInputIsRejectedWithItsExitStatus) {
    TempDir dir;
    const std::string bad = dir.file("bad.txt");
    std::ofstream(bad) << "0.5 press PlayButton\n1.0 jump left\n";
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    // Status 2 goes with arguments or scripts that cannot be parsed, 3 with files or folders that
    // cannot be used. The temporary folder serves twice: as an asset folder that exists but lacks
    // the sounds, and as a folder where a preference file is expected.
    const Case cases[] = {
        {"--headless --seconds nope", 2, "--seconds"},
        {"--headless --script '" + bad + "'", 2, "bad.txt:2"},
        {"--headless --assets '" + dir.file("nowhere") + "'", 3, "asset folder"},
        {"--headless --assets '" + dir.path.string() + "'", 3, "Audio/fall"},
        {"--headless --prefs '" + dir.path.string() + "'", 3, "preferences"},
    };
    for (const Case& c : cases) {
        const auto r = runDuohop(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
}

}  // namespace
}  // namespace scenario
