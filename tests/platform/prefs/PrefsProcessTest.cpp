// The preference store as the binary uses it, looked at from behind its back with SQLite:
// a save the database rejects, and a file another process holds locked.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "LockHolder.h"
#include "scenarios/ProcessHelpers.h"

namespace {

using scenario::kGameOverScript;
using scenario::kGameOverSeconds;
using scenario::lineCount;
using scenario::readFile;
using scenario::runDuohop;
using scenario::TempDir;

/// Runs SQL on a database file from the test's side.
void exec(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close_v2(h);
}

long long stored(const std::string& db, const std::string& key) {
    sqlite3* h = nullptr;
    long long v = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(h);
    return v;
}

// A database that rejects every write, as a full disk or a hostile trigger would: the run
// warns once at the first failed save, exits 1 naming the reason, and its dump tells the
// pending values from the stored ones. Once writes work again, playing on stores them.
TEST(PrefsProcess, ARejectedSaveEndsTheRunWithStatusOneAndPlayingOnLaterStoresIt) {
    TempDir dir;
    const std::string db = dir.file("prefs.db"), script = dir.file("go.txt");
    std::ofstream(script) << kGameOverScript;
    exec(
        db,
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
        "CREATE TRIGGER no_insert BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no room'); END;"
        "CREATE TRIGGER no_update BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'no room'); "
        "END;");
    const std::string args = "--headless --seconds " + std::string(kGameOverSeconds) +
                             " --script '" + script + "' --prefs '" + db + "' --dump '" +
                             dir.file("end.json") + "'";
    const auto failed = runDuohop(args);
    EXPECT_EQ(failed.status, 1) << failed.out;
    EXPECT_NE(failed.out.find("could not save preferences"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("the database refused the write"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("no room"), std::string::npos) << failed.out;
    EXPECT_LE(lineCount(failed.out), 2u) << "one warning, one final reason:\n" << failed.out;
    EXPECT_EQ(stored(db, "best_score1"), -1);
    const std::string dump = readFile(dir.file("end.json"));
    EXPECT_NE(dump.find("\"prefsPending\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"prefsSaveFailure\": \"the database refused the write\""),
              std::string::npos)
        << dump;
    // The notice the window would show, in the same scene.
    EXPECT_NE(dump.find("\"SaveNoticeLayer\": true"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"SaveNoticeText\": \"Progress could not be saved: the database "
                        "refused the write\""),
              std::string::npos);

    exec(db, "DROP TRIGGER no_insert; DROP TRIGGER no_update;");
    const auto freed = runDuohop(args);
    EXPECT_EQ(freed.status, 0) << freed.out;
    EXPECT_GT(stored(db, "best_score1"), 0);
    EXPECT_EQ(stored(db, "how_2_play_count"), 1);
    const std::string after = readFile(dir.file("end.json"));
    EXPECT_NE(after.find("\"prefsSaveFailure\": null"), std::string::npos) << after;
    EXPECT_NE(after.find("\"SaveNoticeLayer\": false"), std::string::npos) << after;
}

TEST(PrefsProcess, AFileLockedByAnotherProcessStopsHeadlessAndSaysSo) {
    TempDir dir;
    const std::string db = dir.file("prefs.db");
    exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
    testsupport::LockHolder other(db);
    ASSERT_TRUE(other.locked());
    const auto r = runDuohop("--headless --seconds 0.5 --prefs '" + db + "'");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("locked by another process"), std::string::npos) << r.out;
}

}  // namespace
