/*
 * Checks how scores survive on disk and how the local games services answer their callers. The
 * first group opens SqliteScoreStore on a path in a fresh temporary directory and disturbs it with
 * a dying process, damaged bytes, a lock, a leftover queue or another program's file, then looks
 * at the rows, the status and the files left behind. The second group drives LocalGamesServices
 * through a small harness with a fixed clock and a main-thread queue. There, callbacks run when
 * the test drains the queue, so each test makes its calls first, drains, and then looks at the
 * results.
 */
#include "platform/services/local/LocalGamesServices.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/prefs/sqlite/SqlitePrefStore.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/sqlite/SqliteScoreStore.h"
#include "platform/time/WallClock.h"
#include "support/SqliteLock.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

// Each test gets a directory of its own, so queue files, journals and moved-aside files from one
// test can't be counted by another.
class ScoreFileTest : public ::testing::Test {
protected:
    // Reads in binary mode so that a before-and-after comparison sees the exact bytes. A file that
    // can't be opened reads as an empty string.
    static std::string readAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "duohop-scores-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable buffer, and tmpl
        // holds the real directory name only after the call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/prefs.scores.db";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed cleanup through ec instead of throwing out of
        // TearDown.
        fs::remove_all(dir_, ec);
    }
    // The report time follows from the score: row(57) is stamped 1700000057. Rows with different
    // scores therefore differ in time too, and a test can work out the time it expects.
    static ScoreRow row(int64_t score, bool waiting = false) {
        ScoreRow r;
        r.leaderboard = "board";
        r.player = "ann";
        r.score = score;
        r.reportedAt = 1700000000 + score;
        r.waiting = waiting;
        return r;
    }
    std::string dir_, path_;
};

TEST_F(ScoreFileTest, AReportIsOnDiskWhenAddReturnsEvenIfTheProcessDiesNext) {
    // The fork comes before any store is opened, because a SQLite connection must not be carried
    // across a fork.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child can't fail the test through gtest macros, since the parent would not see them.
        // Its exit code carries the result instead.
        auto store = SqliteScoreStore::open(path_);
        store->add(row(41, true));
        store->add(row(57));
        store->publishWaiting("ann");
        _exit(store->persistent() ? 0 : 1);  // no destructor, no chance to write later
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The parent has only the file to go by, so whatever it reads here was written before the
    // child ended.
    auto store = SqliteScoreStore::open(path_);
    ASSERT_TRUE(store->persistent());
    ASSERT_EQ(store->rows().size(), 2u);
    EXPECT_EQ(store->rows()[0].score, 41);
    EXPECT_FALSE(store->rows()[0].waiting);  // the publish landed too
    EXPECT_EQ(store->rows()[1].score, 57);
    EXPECT_EQ(store->rows()[1].reportedAt, 1700000057);
    EXPECT_EQ(store->rows()[1].player, "ann");
}

TEST_F(ScoreFileTest, ADamagedFileIsMovedAsideAndAFreshOneStarted) {
    // The temporary stream closes at the end of this statement, so the words are on disk before
    // the store opens the file.
    std::ofstream(path_) << "not a database at all, just some words in a file";
    std::string warning;
    auto store = SqliteScoreStore::open(path_, &warning);
    EXPECT_TRUE(store->persistent());
    EXPECT_TRUE(store->rows().empty());
    EXPECT_NE(warning.find("moved it to"), std::string::npos) << warning;
    // Counts the files in the directory whose name contains the moved-aside marker. Exactly one
    // shows that the damaged file was kept once, not deleted.
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
        aside += entry.path().filename().string().find(".corrupt-") != std::string::npos;
    EXPECT_EQ(aside, 1);
    store->add(row(3));
    // A second store reads the path again, which shows that the row went into the fresh file and
    // not just into the first store's memory.
    EXPECT_EQ(SqliteScoreStore::open(path_)->rows().size(), 1u);
}

TEST_F(ScoreFileTest, APathThatCannotHoldAFileKeepsScoresInMemory) {
    // A regular file stands where the path needs a directory, so nothing can be created below it.
    std::ofstream(dir_ + "/file") << "x";
    std::string warning;
    auto store = SqliteScoreStore::open(dir_ + "/file/scores.db", &warning);
    EXPECT_FALSE(store->persistent());
    EXPECT_NE(warning.find("kept in memory"), std::string::npos) << warning;
    store->add(row(9));
    ASSERT_EQ(store->rows().size(), 1u);  // still shown for the session
}

TEST_F(ScoreFileTest, ALockTakenMidRunNeitherStallsAReportNorLosesIt) {
    auto store = SqliteScoreStore::open(path_, nullptr, /*warnOnStderr=*/false);
    // One report goes through before the lock is taken, so the file is already set up and the lock
    // meets a store in mid-run.
    store->add(row(1));
    ASSERT_EQ(store->unsaved(), 0u);
    testsupport::SqliteLock other(path_);
    ASSERT_TRUE(other.locked());

    // steady_clock is not moved by changes to the system time, so the measured wait can't jump.
    const auto start = std::chrono::steady_clock::now();
    store->add(row(2));
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(waited, 1.0) << "a report waited for the lock inside the frame";
    // Only row 2 is outstanding, as row 1 was saved before the lock.
    EXPECT_EQ(store->unsaved(), 1u);
    EXPECT_EQ(store->saveFailure(), "the file is locked by another process");
    EXPECT_TRUE(fs::is_regular_file(store->queuePath())) << "kept against a crash";

    other.release();
    store->add(row(3));  // the next report writes both
    EXPECT_EQ(store->unsaved(), 0u);
    EXPECT_EQ(store->saveFailure(), "");
    EXPECT_FALSE(fs::exists(store->queuePath()));
    auto again = SqliteScoreStore::open(path_, nullptr, false);
    ASSERT_EQ(again->rows().size(), 3u);
    // Row 2 was saved late, together with row 3, yet it still comes back between 1 and 3: the
    // order of reporting is kept.
    EXPECT_EQ(again->rows()[1].score, 2);
}

TEST_F(ScoreFileTest, ALockHeldFromStartToExitKeepsTheScoresQueuedForTheNextLaunch) {
    // The temporary store is destroyed at the end of this statement, so the file exists with one
    // row and is closed before the lock is taken.
    SqliteScoreStore::open(path_, nullptr, false)->add(row(5));
    {
        testsupport::SqliteLock other(path_);
        ASSERT_TRUE(other.locked());
        SqliteScoreStore::Options options;
        options.warnOnStderr = options.warnOnFailedWrite = false;
        options.exitBusyMs = 50;
        // Declared after the lock, the store is destroyed before it. The file thus stays locked
        // for the store's whole life, and its scores can survive only through the queue file.
        auto store = SqliteScoreStore::open(path_, nullptr, options);
        EXPECT_EQ(store->openStatus(), SqliteScoreStore::OpenStatus::Deferred);
        store->add(row(6));
        store->add(row(7, true));
        std::string line;
        EXPECT_FALSE(store->saveBeforeExit(line));
        // The two are rows 6 and 7. Row 5 was already in the file and is not counted.
        EXPECT_NE(line.find("could not save 2 score(s)"), std::string::npos) << line;
        EXPECT_NE(line.find("queued in " + store->queuePath()), std::string::npos) << line;
    }
    // The lock is gone: the next launch writes the queued scores and drops the queue.
    auto next = SqliteScoreStore::open(path_, nullptr, false);
    EXPECT_EQ(next->unsaved(), 0u);
    ASSERT_EQ(next->rows().size(), 3u);
    EXPECT_EQ(next->rows()[1].score, 6);
    EXPECT_EQ(next->rows()[2].score, 7);
    // The waiting flag has to pass through the queue file as well, or a score reported while
    // signed out would come back as published.
    EXPECT_TRUE(next->rows()[2].waiting);
    EXPECT_FALSE(fs::exists(next->queuePath()));
    // Opening once more adds nothing twice.
    EXPECT_EQ(SqliteScoreStore::open(path_, nullptr, false)->rows().size(), 3u);
}

TEST_F(ScoreFileTest, AQueueAlreadyWrittenToTheFileIsNotAddedTwice) {
    // A crash between the write and the queue's removal leaves both.
    SqliteScoreStore::open(path_, nullptr, false)->add(row(8));
    // Writes the leftover queue by hand: a header line, then one line per score. The first entry
    // repeats the row just saved, score 8 at 1700000008, and the second is new.
    std::ofstream(path_ + "-queue") << "duohop-score-queue 1\n"
                                    << "x626f617264 x616e6e 8 1700000008 0\n"
                                    << "x626f617264 x616e6e 9 1700000009 0\n";
    auto store = SqliteScoreStore::open(path_, nullptr, false);
    ASSERT_EQ(store->rows().size(), 2u) << "8 was in the file already; 9 was not";
    EXPECT_EQ(store->rows()[1].score, 9);
    EXPECT_EQ(store->unsaved(), 0u);
    EXPECT_FALSE(fs::exists(path_ + "-queue"));
}

TEST_F(ScoreFileTest, AnotherProgramsFileIsRefusedAndLeftExactlyAsItWasJournalIncluded) {
    // Another program's SQLite database (here a preference file) with a journal beside it:
    // opening it as ours would check the journal and roll it back or delete it.
    const std::string theirs = dir_ + "/theirs.db";
    {
        // A real SQLite file is needed here, as plain words would only cover the case of a file
        // that is no database. The inner scope closes the preference store before its bytes are
        // read.
        SqlitePrefStore::Options quiet;
        quiet.warnOnStderr = false;
        auto prefs = SqlitePrefStore::open(theirs, quiet);
        prefs.store->setInt("their_value", 1);
        ASSERT_TRUE(prefs.store->tryFlush());
    }
    std::ofstream(theirs + "-journal") << "their journal";
    const std::string words = dir_ + "/notes.db";
    std::ofstream(words) << "plain words, not a database";
    SqliteScoreStore::Options options;
    options.warnOnStderr = options.warnOnFailedWrite = false;
    // With this option a file that isn't a score file is left in place. The damaged-file test
    // above opens without it and sees the file moved aside.
    options.refuseForeignFiles = true;
    for (const std::string& file : {theirs, words}) {
        SCOPED_TRACE(file);
        // Taken before the store opens the file, so that a change made by opening shows up as well
        // as one made by add.
        const std::string bytes = readAll(file);
        auto store = SqliteScoreStore::open(file, nullptr, options);
        EXPECT_EQ(store->openStatus(), SqliteScoreStore::OpenStatus::Refused);
        EXPECT_NE(store->reason().find("left untouched"), std::string::npos) << store->reason();
        store->add(row(4));
        EXPECT_EQ(store->rows().size(), 1u) << "shown for the session";
        EXPECT_EQ(readAll(file), bytes);
        EXPECT_TRUE(fs::is_regular_file(store->queuePath())) << "kept for a later launch";
    }
    EXPECT_EQ(readAll(theirs + "-journal"), "their journal");
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
        aside += entry.path().filename().string().find(".corrupt-") != std::string::npos;
    EXPECT_EQ(aside, 0) << "nothing is moved aside";
}

// Wires the services to a queue and a clock that the test controls. The first argument decides
// whether sign-in is declined, and the second may supply a score store.
struct Client {
    explicit Client(bool decline, std::unique_ptr<ScoreStore> scores = nullptr) {
        LocalGamesServices::Options o;
        o.declineSignIn = decline;
        o.playerName = "ann";
        o.scores = std::move(scores);
        // The lambda reads the clock through this, so a Client must stay where it was built.
        // Moving it would leave the services pointing at the old object.
        o.now = [this] { return clock.now(); };
        games = std::make_unique<LocalGamesServices>(std::move(o));
        games->setMainThread(queue);
    }
    std::shared_ptr<MainThreadQueue> queue = std::make_shared<MainThreadQueue>();
    // Time stands still at 10:30 on 4 March 2026, so report times can be checked exactly.
    WallClock clock{[] { return WallClock::ticksOf(2026, 3, 4, 10, 30); }};
    std::unique_ptr<LocalGamesServices> games;
};

TEST(LocalGamesServices, AnswersArriveOnlyWhenTheMainThreadDrainsTheQueue) {
    Client c(false);
    int answers = 0;
    bool signedIn = false;
    c.games->authenticate([&](bool ok) {
        ++answers;
        signedIn = ok;
    });
    // The callback must not run inside authenticate itself.
    EXPECT_EQ(answers, 0);
    c.queue->drain();
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(signedIn);
}

TEST(LocalGamesServices, ReportsWhileSignedOutWaitAndShowAfterALaterSignIn) {
    Client c(false);
    // Starts as true so that the false expected below can only come from the callback.
    bool reported = true;
    c.games->reportScore("board", 12, [&](bool ok) { reported = ok; });
    c.queue->drain();
    EXPECT_FALSE(reported);  // kept, but not on the leaderboard yet
    ASSERT_EQ(c.games->scores().rows().size(), 1u);
    EXPECT_TRUE(c.games->scores().rows()[0].waiting);
    // The clock counts ticks and the row stores Unix seconds: take off the ticks up to the Unix
    // epoch, then divide by the ticks in a second.
    EXPECT_EQ(c.games->scores().rows()[0].reportedAt,
              (WallClock::ticksOf(2026, 3, 4, 10, 30) - WallClock::kUnixEpochTicks) /
                  WallClock::kTicksPerSecond);

    std::vector<LeaderboardEntry> shown;
    bool loaded = true;
    c.games->loadTopScores("board", 10, [&](bool ok, std::vector<LeaderboardEntry> best) {
        loaded = ok;
        shown = std::move(best);
    });
    c.queue->drain();
    EXPECT_FALSE(loaded);

    c.games->authenticate(nullptr);
    c.games->reportScore("board", 30, nullptr);
    // 99 would head the list if boards were mixed, so its absence below shows that the board name
    // filters the scores.
    c.games->reportScore("other", 99, nullptr);
    c.games->loadTopScores("board", 10, [&](bool ok, std::vector<LeaderboardEntry> best) {
        loaded = ok;
        shown = std::move(best);
    });
    c.queue->drain();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].score, 30);
    // The 12 reported while signed out now appears beside the 30, so signing in published it.
    EXPECT_EQ(shown[1].score, 12);
    EXPECT_TRUE(shown[0].currentPlayer);
    EXPECT_EQ(shown[0].player, "ann");
}

TEST(LocalGamesServices, ADecliningPlayerStaysSignedOutAndAchievementsAreRefused) {
    Client c(true);
    bool ok = true;
    c.games->authenticate([&](bool r) { ok = r; });
    c.games->reportProgress("first", 100.0, nullptr);
    c.games->incrementAchievement("runs", 3, nullptr);
    c.queue->drain();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(c.games->isAuthenticated());
    EXPECT_TRUE(c.games->achievements().empty());
    // Refused calls are logged too, in call order: the sign-in, the progress report and the
    // increment. The progress of 100.0 is entry 1, recorded as an unlock.
    ASSERT_EQ(c.games->log().size(), 3u);
    EXPECT_EQ(c.games->log()[1].kind, "unlock");
    EXPECT_FALSE(c.games->log()[1].signedIn);
}

TEST(LocalGamesServices, TopScoresAreBestFirstEarlierFirstOnATieAndCut) {
    Client c(false);
    c.games->authenticate(nullptr);
    // Sorted best first these are 9, 9, 7, 5, 1, and the limit of 3 leaves 9, 9, 7.
    for (int s : {5, 9, 7, 9, 1}) c.games->reportScore("board", s, nullptr);
    std::vector<LeaderboardEntry> shown;
    c.games->loadTopScores("board", 3,
                           [&](bool, std::vector<LeaderboardEntry> best) { shown = best; });
    c.queue->drain();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].score, 9);
    EXPECT_EQ(shown[1].score, 9);
    EXPECT_EQ(shown[2].score, 7);
}

TEST(LocalGamesServices, ScreenRequestsReachThePresenterOnTheMainThread) {
    Client c(false);
    std::vector<ServiceScreen> screens;
    c.games->setScreenPresenter([&](ServiceScreen s) { screens.push_back(s); });
    c.games->showLeaderboards();
    c.games->showAchievements();
    // The presenter must wait for the drain as callbacks do, and the requests then arrive in the
    // order they were made.
    EXPECT_TRUE(screens.empty());
    c.queue->drain();
    EXPECT_EQ(screens, (std::vector<ServiceScreen>{ServiceScreen::Leaderboards,
                                                   ServiceScreen::Achievements}));
}

}  // namespace
}  // namespace engine
