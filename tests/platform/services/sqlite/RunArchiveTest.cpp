#include "platform/services/local/RunArchive.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/services/sqlite/SqliteRunArchive.h"
#include "platform/services/sqlite/SqliteScoreStore.h"
#include "support/SqliteLock.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

ArchivedRun run(int64_t score, RunMode mode = RunMode::Normal, uint32_t seed = 1) {
    ArchivedRun r;
    r.mode = mode;
    r.seed = seed;
    r.score = score;
    r.finishedAt = 1798848000 + score;
    r.replay = "DHRP replay of a run scoring " + std::to_string(score);
    return r;
}

std::multiset<int64_t> scoresOf(const RunArchive& archive) {
    std::multiset<int64_t> out;
    for (const ArchivedRun& r : archive.runs()) out.insert(r.score);
    return out;
}

class RunFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "duohop-runs-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/prefs.scores.db";
        // The score store makes the file, as at launch.
        ASSERT_TRUE(SqliteScoreStore::open(path_, nullptr, false)->persistent());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::unique_ptr<SqliteRunArchive> open(int exitBusyMs = 2000) const {
        SqliteRunArchive::Options options;
        options.warnOnFailedWrite = false;
        options.exitBusyMs = exitBusyMs;
        return SqliteRunArchive::open(path_, nullptr, options);
    }
    /// The scores of the rows in the file, read with SQLite's own connection.
    std::multiset<int64_t> scoresInFile() const {
        std::multiset<int64_t> out;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT score FROM runs", -1, &s, nullptr), SQLITE_OK);
        while (s && sqlite3_step(s) == SQLITE_ROW) out.insert(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
    std::string dir_, path_;
};

// Thirty runs with the best normal one early and daily runs of two days: what stays is the
// last twenty, the best normal run and today's best daily run - in memory and in the file.
TEST_F(RunFileTest, KeepsTheBestAndTheLastTwentyAcrossRestarts) {
    const uint32_t yesterday = 111, today = 222;
    std::multiset<int64_t> expected;
    {
        auto archive = open();
        ASSERT_TRUE(archive->persistent());
        archive->add(run(5));
        archive->add(run(900));                             // the best normal run, pushed out later
        archive->add(run(800, RunMode::Daily, yesterday));  // yesterday's best: dropped
        archive->add(run(700, RunMode::Daily, today));      // today's best daily run
        for (int i = 0; i < 26; ++i) archive->add(run(10 + i));
        EXPECT_EQ(archive->unsaved(), 0u);
        expected = scoresOf(*archive);
    }
    std::multiset<int64_t> want = {900, 700};
    for (int i = 6; i < 26; ++i) want.insert(10 + i);
    EXPECT_EQ(expected, want);
    EXPECT_EQ(scoresInFile(), want);

    auto again = open();
    EXPECT_EQ(scoresOf(*again), want);
    ASSERT_NE(again->best(RunMode::Normal), nullptr);
    EXPECT_EQ(again->best(RunMode::Normal)->score, 900);
    EXPECT_EQ(again->best(RunMode::Normal)->replay, run(900).replay);
    ASSERT_NE(again->best(RunMode::Daily), nullptr);
    EXPECT_EQ(again->best(RunMode::Daily)->score, 700);
    EXPECT_EQ(again->bestDaily(yesterday), nullptr);
    const auto recent = again->recent();
    ASSERT_EQ(recent.size(), RunArchive::kRecentRuns);
    EXPECT_EQ(recent.front()->score, 35);  // newest first
    EXPECT_EQ(recent.back()->score, 16);
    // Ids keep the order of the runs across the restart.
    for (size_t i = 1; i < again->runs().size(); ++i)
        EXPECT_LT(again->runs()[i - 1].id, again->runs()[i].id);

    // A better run replaces the best; the old best goes in the same write.
    again->add(run(901));
    EXPECT_EQ(scoresInFile().count(900), 0u);
    EXPECT_EQ(open()->best(RunMode::Normal)->score, 901);
}

TEST_F(RunFileTest, ARunIsOnDiskWhenAddReturnsEvenIfTheProcessDiesNext) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto archive = open();
        for (int i = 0; i < 22; ++i) archive->add(run(100 + i));
        _exit(archive->persistent() && archive->unsaved() == 0 ? 0 : 1);  // no destructor
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::multiset<int64_t> want;  // the best, 121, is also the newest: kept once
    for (int i = 2; i < 22; ++i) want.insert(100 + i);
    EXPECT_EQ(scoresOf(*open()), want);
}

// A write that fails (another process holds the file) changes nothing in the file: the old
// set stays whole, the new run waits in memory and lands, with the runs it pushes out, in the
// next write - one transaction, never half of one.
TEST_F(RunFileTest, AFailedWriteLosesNothingAlreadyKept) {
    auto archive = open(/*exitBusyMs=*/50);
    for (int i = 0; i < 20; ++i) archive->add(run(i));
    const std::multiset<int64_t> before = scoresInFile();
    ASSERT_EQ(before.size(), 20u);
    {
        testsupport::SqliteLock other(path_);
        ASSERT_TRUE(other.locked());
        archive->add(run(50));              // pushes run 0 out - in memory only
        EXPECT_EQ(archive->unsaved(), 2u);  // the new run and the dropped one
        EXPECT_EQ(archive->saveFailure(), "the file is locked by another process");
        std::string line;
        EXPECT_FALSE(archive->saveBeforeExit(line));
        EXPECT_NE(line.find("could not keep 1 run(s)"), std::string::npos) << line;
    }
    EXPECT_EQ(scoresInFile(), before);            // untouched by the failed write
    EXPECT_EQ(scoresOf(*archive).count(50), 1u);  // still shown this session
    archive->add(run(51));
    EXPECT_EQ(archive->unsaved(), 0u);
    EXPECT_EQ(scoresInFile(), scoresOf(*archive));
    EXPECT_EQ(scoresOf(*open()), scoresOf(*archive));
    EXPECT_EQ(open()->best(RunMode::Normal)->score, 51);
}

TEST_F(RunFileTest, AFileTheArchiveCannotUseIsLeftAsItIs) {
    struct Case {
        const char* what;
        const char* sql;  // run on the score file before the archive opens it
    };
    const Case cases[] = {
        {"runs of another shape", "CREATE TABLE runs(name TEXT)"},
        {"runs a view", "CREATE VIEW runs AS SELECT 1 AS id"},
        {"no scores table", "DROP TABLE scores; CREATE TABLE other(x)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path_);
        ASSERT_TRUE(SqliteScoreStore::open(path_, nullptr, false)->persistent());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const auto sizeBefore = fs::file_size(path_);
        std::string warning;
        SqliteRunArchive::Options options;
        options.warnOnFailedWrite = false;
        auto archive = SqliteRunArchive::open(path_, &warning, options);
        EXPECT_FALSE(archive->persistent());
        EXPECT_NE(warning.find("kept in memory"), std::string::npos) << warning;
        EXPECT_TRUE(archive->add(run(3)));
        EXPECT_EQ(archive->runs().size(), 1u);  // shown for the session
        EXPECT_FALSE(archive->saveFailure().empty());
        EXPECT_EQ(fs::file_size(path_), sizeBefore);
    }
}

// The daily run has a best of its own, per day's track, apart from the normal best.
TEST(RunArchive, DailyBestsAreApartFromTheNormalBestAndPerTrack) {
    RunArchive archive;
    EXPECT_EQ(archive.best(RunMode::Normal), nullptr);
    EXPECT_EQ(archive.best(RunMode::Daily), nullptr);
    archive.add(run(40, RunMode::Daily, 7));
    archive.add(run(30));
    archive.add(run(60, RunMode::Daily, 7));
    archive.add(run(60, RunMode::Daily, 7));  // a tie keeps the earlier run
    archive.add(run(50, RunMode::Daily, 8));  // a new day: its best is its own
    ASSERT_NE(archive.best(RunMode::Normal), nullptr);
    EXPECT_EQ(archive.best(RunMode::Normal)->score, 30);
    EXPECT_EQ(archive.best(RunMode::Daily)->score, 50);
    EXPECT_EQ(archive.bestDaily(7)->score, 60);
    EXPECT_EQ(archive.bestDaily(7)->id, archive.runs()[2].id);
    EXPECT_EQ(archive.bestDaily(9), nullptr);
}

TEST(RunArchive, ListenersHearOfEveryKeptRunAndEmptyOrHugeReplaysAreRefused) {
    RunArchive archive;
    std::vector<int64_t> heard;
    archive.addListener([&](const ArchivedRun& r) { heard.push_back(r.score * 1000 + r.id); });
    archive.add(run(4));
    archive.add(run(9));
    ArchivedRun empty = run(5);
    empty.replay.clear();
    EXPECT_FALSE(archive.add(empty));
    ArchivedRun huge = run(6);
    huge.replay.assign(RunArchive::kMaxReplayBytes + 1, 'x');
    EXPECT_FALSE(archive.add(huge));
    EXPECT_EQ(heard, (std::vector<int64_t>{4001, 9002}));
    EXPECT_EQ(archive.runs().size(), 2u);
}

}  // namespace
}  // namespace engine
