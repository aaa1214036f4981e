// Replays through the real binary: a recorded run played back reaches the same state, and
// a replay that cannot be played stops with one line and status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/app/Replay.h"
#include "scenarios/ProcessHelpers.h"

namespace scenario {
namespace {

// Runs the real binary to record games into replay files, plays them back in new processes and
// compares the results by exit status, printed JSON, state dumps and per-frame hashes. Recording
// has to succeed before anything is replayed, so those steps are asserted and stop the test. Each
// test keeps its files in its own temporary folder, which goes away with the test. Paths are put
// in single quotes because the command line passes through a shell.
std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// Binary mode keeps the bytes unchanged. The stream is a temporary, closed at the end of the
// statement, so the file is complete before a child process opens it.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ReplayProcess, ARecordedRunReplaysToTheSameState) {
    TempDir dir;
    const std::string script = dir.file("play.txt");
    // Taps at the first frame, a pause and a resume, two fingers at once, the back key.
    std::ofstream(script) << "0 tap left\n0.5 press PlayButton\n1.0 press How2PlayPlayButton\n"
                             "1.5 press PauseButton\n2.5 press ResumeButton\n"
                             "2.6 tap left\n2.9 tap right\n3.3 touch-down 1 0.2 0.3\n"
                             "3.3 touch-down 2 0.8 0.3\n3.4 touch-up 1\n3.4 touch-up 2\n"
                             "5.0 key back\n";
    const struct {
        const char* what;
        std::string args;
    } cases[] = {
        {"a script", "--seconds 12 --dt 1/50 --script " + quoted(script)},
        {"the human-like player", "--autoplay=human --seed 4 --run-seconds 90"},
        {"a session of the novice, run after run", "--autoplay=novice --seed 2 --seconds 70"},
    };
    // The cases share the same file names. The asserts on both statuses end the test before a file
    // left by an earlier case could be compared.
    for (const auto& c : cases) {
        const std::string replay = dir.file("run.dhr");
        const auto recorded = runDuohop("--headless " + c.args + " --record " + quoted(replay) +
                                        " --dump " + quoted(dir.file("recorded.json")));
        ASSERT_EQ(recorded.status, 0) << c.what << "\n" << recorded.out;
        // No script, seed or time step is passed here: the replay file alone has to supply what
        // the run needs.
        const auto replayed = runDuohop("--headless --replay " + quoted(replay) + " --dump " +
                                        quoted(dir.file("replayed.json")));
        ASSERT_EQ(replayed.status, 0) << c.what << "\n" << replayed.out;
        // The search key includes its opening quote, so looking for "score" does not match inside
        // "recordedScore".
        EXPECT_EQ(jsonInt(replayed.out, "score"), jsonInt(replayed.out, "recordedScore")) << c.what;
        const std::string a = readFile(dir.file("recorded.json"));
        // An unreadable file is read as an empty string, so this rules out a missing or nearly
        // empty dump.
        EXPECT_GT(a.size(), 1000u);
        // The same state; only the replay member tells recording from playing, at one frame.
        auto recordedDump = nlohmann::json::parse(a);
        auto replayedDump = nlohmann::json::parse(readFile(dir.file("replayed.json")));
        // The frame counters sit under different keys in the two dumps, so they are compared by
        // hand before the member is erased; the rest must then match exactly.
        EXPECT_EQ(recordedDump["replay"]["recording"]["frame"],
                  replayedDump["replay"]["playing"]["frame"])
            << c.what;
        recordedDump.erase("replay");
        replayedDump.erase("replay");
        EXPECT_EQ(recordedDump, replayedDump) << c.what;
    }
}

TEST(ReplayProcess, TheFrameHashesOfAReplayRepeat) {
    TempDir dir;
    const std::string replay = dir.file("run.dhr");
    ASSERT_EQ(runDuohop("--headless --autoplay=skilled --seed 2 --run-seconds 30 --record " +
                        quoted(replay))
                  .status,
              0);
    const std::string first = dir.file("a.txt"), second = dir.file("b.txt");
    ASSERT_EQ(
        runDuohop("--headless --replay " + quoted(replay) + " --frame-hashes " + quoted(first))
            .status,
        0);
    // The same replay again, stopped after 100 frames. It also writes the field listing checked at
    // the end.
    ASSERT_EQ(
        runDuohop("--headless --replay " + quoted(replay) + " --frame-hashes " + quoted(second) +
                  " --frames 100 --frame-fields " + quoted(dir.file("fields.txt")))
            .status,
        0);
    const std::string all = readFile(first), head = readFile(second);
    EXPECT_EQ(lineCount(head), 100u);
    // One line is written per frame, so the shorter output must be an exact prefix of the full
    // one.
    EXPECT_EQ(all.substr(0, head.size()), head);
    // Frames differ from one another: the hash sees the state move.
    EXPECT_NE(all.substr(all.find('\n', all.size() - 40)), head.substr(head.size() - 20));
    const std::string fields = readFile(dir.file("fields.txt"));
    EXPECT_NE(fields.find("clock.time "), std::string::npos);
    EXPECT_NE(fields.find(".velocity.z "), std::string::npos);
}

TEST(ReplayProcess, TenMinutesOfThePerfectPlayerFitWellUnder64kB) {
    TempDir dir;
    const std::string replay = dir.file("run.dhr");
    const auto r = runDuohop("--headless --autoplay=perfect --seed 1 --run-seconds 600 --record " +
                             quoted(replay));
    ASSERT_EQ(r.status, 0) << r.out;
    // The run must have ended on the clock; an early game over would make the size check below
    // cover less than ten minutes.
    EXPECT_NE(r.out.find("\"ended\":\"time\""), std::string::npos) << r.out;
    // The bound is 40 * 1024 = 40960 bytes, tighter than the 65536 of 64 kB.
    EXPECT_LT(std::filesystem::file_size(replay), 40u * 1024u);
    const auto back = runDuohop("--headless --replay " + quoted(replay));
    EXPECT_EQ(back.status, 0) << back.out;
    EXPECT_EQ(jsonInt(back.out, "score"), jsonInt(r.out, "score"));
}

TEST(ReplayProcess, AReplayThatCannotBePlayedStopsWithOneLine) {
    TempDir dir;
    const std::string good = dir.file("good.dhr");
    ASSERT_EQ(
        runDuohop("--headless --autoplay=novice --seed 3 --run-seconds 20 --record " + quoted(good))
            .status,
        0);
    const std::string bytes = readFile(good);
    const engine::ReplayReadResult read = engine::decodeReplay(bytes);
    ASSERT_TRUE(read.ok) << read.error;
    // Edits a decoded copy and encodes it again, so the file is well formed and the refusal comes
    // from the changed field, not from the checksum. The good replay itself stays as it was.
    auto variant = [&](const std::string& name, auto edit) {
        engine::Replay r = read.replay;
        edit(r);
        writeBytes(dir.file(name), engine::encodeReplay(r));
        return dir.file(name);
    };
    std::string flipped = bytes;
    // XOR with 1 turns over the lowest bit, so the byte is certain to change. The raw bytes are
    // not encoded again, which is why the checksum no longer fits.
    flipped[40] = static_cast<char>(flipped[40] ^ 1);
    writeBytes(dir.file("flipped.dhr"), flipped);
    writeBytes(dir.file("cut.dhr"), bytes.substr(0, bytes.size() / 2));
    // The variant files are written while this table is being built, before the first run. Status
    // 2 means the replay was refused. The last case ends with 1 instead: its claimed score is 5
    // higher than the one the run reaches.
    const struct {
        std::string file;
        std::string extra;
        int status;
        const char* says;
    } cases[] = {
        {dir.file("flipped.dhr"), "", 2, "damaged: checksum mismatch"},
        {dir.file("cut.dhr"), "", 2, "truncated"},
        {dir.file("missing.dhr"), "", 2, "cannot be read"},
        {variant("rules.dhr", [](engine::Replay& r) { r.rulesHash ^= 1; }), "", 2,
         "recorded under other rules"},
        {variant("version.dhr", [](engine::Replay& r) { r.gameVersion = "0.1"; }), "", 2,
         "recorded by duohop 0.1"},
        {good, "--frames 99999999", 2, "goes past the replay's end"},
        {variant("claim.dhr", [](engine::Replay& r) { r.score += 5; }), "", 1,
         "but was recorded with"},
    };
    for (const auto& c : cases) {
        const auto r = runDuohop("--headless --replay " + quoted(c.file) + " " + c.extra);
        EXPECT_EQ(r.status, c.status) << c.file << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.file << "\n" << r.out;
        // The helper merges stderr into the output, so the single line is counted over both
        // streams.
        if (c.status == 2) {
            EXPECT_EQ(lineCount(r.out), 1u) << r.out;
        }
    }
}

}  // namespace
}  // namespace scenario
