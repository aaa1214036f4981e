/*
 * Checks the queue of runs that wait to be sent, mostly through SqliteSubmissionQueue on a score
 * file. The fixture lets the score store create that file first, because the queue refuses a
 * database without a scores table. The tests add runs or settings, close the queue with reset()
 * and open it again, so that what they read comes from disk and not from memory. The last test
 * uses the plain in-memory SubmissionQueue to check what happens when it is full.
 */
#include "platform/services/sqlite/SqliteSubmissionQueue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/services/sqlite/SqliteScoreStore.h"
#include "support/SqliteLock.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

/// The runs waiting for the score server, in the score file the score store made.
class SubmissionQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "duohop-queue-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/prefs.scores.db";
        ASSERT_TRUE(SqliteScoreStore::open(path_, nullptr, false)->persistent());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // On failure the reason is printed and a null pointer is returned, since EXPECT does not end
    // the test.
    std::unique_ptr<SqliteSubmissionQueue> open() {
        std::string why;
        auto q = SqliteSubmissionQueue::open(path_, why);
        EXPECT_TRUE(q) << why;
        return q;
    }
    // Runs SQL on a connection of its own, past the queue's checks, so a test can plant rows that
    // add would not have written.
    void exec(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    std::string dir_, path_;
};

TEST_F(SubmissionQueueTest, ARunIsOnDiskWhenAddReturnsAndLeavesOnlyWhenRemoved) {
    // Bytes a text column would cut at the NUL: the replay is a blob.
    const std::string replay("DHRP\0\x01\xff run", 12);
    // Forked before the queue is opened, so no SQLite connection crosses into the child.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::string why;
        auto q = SqliteSubmissionQueue::open(path_, why);
        // Stops at the first step that fails, so exit code 0 means the queue opened and both adds
        // returned true.
        const bool ok = q && q->add(replay, 41, 1700000000) && q->add("second", 7, 1700000001);
        _exit(ok ? 0 : 1);  // no destructor, no later chance to write
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto q = open();
    ASSERT_TRUE(q);
    auto runs = q->pending();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].replay, replay);
    EXPECT_EQ(runs[0].claimed, 41);
    EXPECT_EQ(runs[0].queuedAt, 1700000000);
    EXPECT_EQ(runs[1].replay, "second");
    // Removal goes by key, not by position, and the reopen below shows that the row has left the
    // file too.
    q->remove(runs[0].key);
    q.reset();

    q = open();
    ASSERT_EQ(q->pending().size(), 1u);
    EXPECT_EQ(q->pending()[0].replay, "second");
    // The score store still reads its file as its own.
    auto scores = SqliteScoreStore::open(path_, nullptr, false);
    // The queue keeps its table in the same file, and that addition must not make the score store
    // take the file for a foreign one.
    EXPECT_EQ(scores->openStatus(), SqliteScoreStore::OpenStatus::Ok);
}

TEST_F(SubmissionQueueTest, ALockedFileKeepsTheRunInMemoryAndWritesItWithTheNextChange) {
    auto q = open();
    ASSERT_TRUE(q);
    {
        testsupport::SqliteLock lock(path_);
        ASSERT_TRUE(lock.locked());
        // True means the run was accepted, not that it reached the file. The saved flag checked
        // below tells the two apart.
        EXPECT_TRUE(q->add("during the lock", 5, 1));  // kept, without waiting for the lock
        EXPECT_EQ(q->pending().size(), 1u);
        EXPECT_FALSE(q->pending()[0].saved);
    }
    EXPECT_TRUE(q->add("after it", 6, 2));
    std::string line;
    EXPECT_TRUE(q->saveBeforeExit(line)) << line;
    q.reset();
    q = open();
    ASSERT_EQ(q->pending().size(), 2u);
    // The run held in memory keeps its place ahead of the later one, although both reached the
    // file after the lock was gone.
    EXPECT_EQ(q->pending()[0].replay, "during the lock");
}

TEST_F(SubmissionQueueTest, TheServerSettingIsKeptAndForgotten) {
    auto q = open();
    q->setSetting("server", "http://127.0.0.1:8750");
    q.reset();
    q = open();
    EXPECT_EQ(q->setting("server").value_or(""), "http://127.0.0.1:8750");
    q->setSetting("server", "http://example.org:80");
    q.reset();
    q = open();
    EXPECT_EQ(q->setting("server").value_or(""), "http://example.org:80");
    // An empty optional removes the setting, so after a reopen there is no value at all.
    q->setSetting("server", std::nullopt);
    q.reset();
    EXPECT_FALSE(open()->setting("server"));
}

TEST_F(SubmissionQueueTest, RowsThatCannotBeRunsOfOursAreDroppedWhenRead) {
    // Opening the queue creates the submissions table that the inserts need, and the reset closes
    // it before they run.
    open().reset();
    exec("INSERT INTO submissions(replay, claimed, queued_at) VALUES(x'', 1, 1)");
    // Too long at 300000 bytes, where the row before is empty. The third row's two bytes are
    // within bounds, and its claim of 9 identifies it as the one that stays.
    exec("INSERT INTO submissions(replay, claimed, queued_at) VALUES(zeroblob(300000), 1, 1)");
    exec("INSERT INTO submissions(replay, claimed, queued_at) VALUES(x'4448', 9, 1)");
    auto q = open();
    ASSERT_EQ(q->pending().size(), 1u);
    EXPECT_EQ(q->pending()[0].claimed, 9);
    q.reset();
    EXPECT_EQ(open()->pending().size(), 1u) << "the dropped rows left the file";
}

TEST_F(SubmissionQueueTest, AFileWithoutTheScoresIsNotTakenOver) {
    const std::string other = dir_ + "/other.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE notes(t TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::string why;
    // A valid database with no scores table is turned down, with the reason returned in why.
    EXPECT_FALSE(SqliteSubmissionQueue::open(other, why));
    EXPECT_NE(why.find("no scores table"), std::string::npos) << why;
    EXPECT_FALSE(SqliteSubmissionQueue::open(dir_ + "/missing.db", why));
    // A plain sqlite3_open would create the missing file, so the queue has to open without that
    // permission.
    EXPECT_FALSE(fs::exists(dir_ + "/missing.db")) << "opening never creates a file";
}

TEST(SubmissionQueue, AFullQueueGivesUpItsLowestClaimForAHigherOne) {
    SubmissionQueue q;
    // Claims run from 10 to 16 and start again, so many runs share the lowest claim when the queue
    // is full.
    for (size_t i = 0; i < SubmissionQueue::kMaxRuns; ++i)
        ASSERT_TRUE(q.add("run", static_cast<int32_t>(10 + i % 7), 0));
    // A claim of 10 only equals the lowest one kept, and a tie does not push a run out. The 99
    // below does.
    EXPECT_FALSE(q.add("low", 10, 0)) << "no better than any kept";
    EXPECT_TRUE(q.add("high", 99, 0));
    const auto runs = q.pending();
    EXPECT_EQ(runs.size(), SubmissionQueue::kMaxRuns);
    EXPECT_EQ(runs.back().replay, "high");
    // 72 of the 500 claimed 10 (i = 0, 7, ..., 497): one of them made room.
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(),
                            [](const Submission& s) { return s.claimed == 10; }),
              71);
}

}  // namespace
}  // namespace engine
