/*
 * Keeps unsent runs and client settings in an SQLite file that must already hold a scores table.
 * Opening checks for that table, creates the two queue tables if needed, prepares the four change
 * statements and then loads the stored rows into memory. Later changes go one at a time: write,
 * erase and writeSetting bind values to a prepared statement and pass it to commitOne, which wraps
 * it in its own transaction. The connection and statements are shared by these calls, so a
 * statement must come back reset and unbound before its next use.
 */
#include "platform/services/sqlite/SqliteSubmissionQueue.h"

#include <utility>

#include "platform/io/PrintableText.h"
#include "platform/io/WarnOnce.h"
#include "platform/io/sqlite/SqliteFile.h"

namespace engine {

using namespace sqlitefile;

namespace {

// Constant statements; every value travels as a bound parameter.
constexpr const char* kFindScores =
    "SELECT type FROM sqlite_schema WHERE name = 'scores' COLLATE NOCASE";
// An INTEGER PRIMARY KEY is SQLite's rowid itself, which lets write take the new id from
// sqlite3_last_insert_rowid and erase find the row by it.
constexpr const char* kCreateRuns =
    "CREATE TABLE IF NOT EXISTS submissions(id INTEGER PRIMARY KEY, replay BLOB NOT NULL, "
    "claimed INTEGER NOT NULL, queued_at INTEGER NOT NULL)";
constexpr const char* kCreateSettings =
    "CREATE TABLE IF NOT EXISTS client_settings(key TEXT PRIMARY KEY, value TEXT NOT NULL)";
constexpr const char* kSelectRuns =
    "SELECT id, replay, claimed, queued_at FROM submissions ORDER BY id";
constexpr const char* kSelectSettings = "SELECT key, value FROM client_settings ORDER BY key";
constexpr const char* kInsertRun =
    "INSERT INTO submissions(replay, claimed, queued_at) VALUES(?1, ?2, ?3)";
constexpr const char* kDeleteRun = "DELETE FROM submissions WHERE id = ?1";
// The upsert lets a key be set repeatedly: the second write of a key hits the conflict and
// replaces the value in place.
constexpr const char* kPutSetting =
    "INSERT INTO client_settings(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteSetting = "DELETE FROM client_settings WHERE key = ?1";

/// Adding happens at a run's end, inside a frame: no waiting for another process.
constexpr int kAddBusyMs = 0;
/// Removing happens on the network worker, which may wait a little.
constexpr int kRemoveBusyMs = 200;
/// What the server takes; a larger row is not one of ours.
constexpr size_t kMaxReplayBytes = 256 * 1024;

// Copies the column out, because SQLite's pointer is good only until the next step. A NULL or
// zero-length value gives a null pointer, hence the empty string. The explicit length keeps
// embedded zero bytes, in text columns too.
std::string blobOf(sqlite3_stmt* s, int col) {
    const void* p = sqlite3_column_blob(s, col);
    const int n = sqlite3_column_bytes(s, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

}  // namespace

struct SqliteSubmissionQueue::Impl {
    std::string path;
    sqlite3* db = nullptr;
    Stmt insert, remove, put, unset;

    // Statements are finalized before the close; members are destroyed after this body, so without
    // these lines the connection would linger until they went.
    ~Impl() {
        insert = Stmt();
        remove = Stmt();
        put = Stmt();
        unset = Stmt();
        if (db) sqlite3_close_v2(db);
    }
    // Returns the code of the step, not of the reset. Clearing the bindings matters because
    // callers bind with SQLITE_STATIC, and those pointers may dangle once they return.
    static int step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc;
    }
    /// Runs `stmt` (bound already) in one transaction; false with a warning when it fails.
    bool commitOne(sqlite3_stmt* stmt, int busyMs, const char* what) {
        // Set on each call, since adding and removing share one connection but wait for different
        // times.
        sqlite3_busy_timeout(db, busyMs);
        int rc = queryText(db, "BEGIN IMMEDIATE", nullptr);
        // IMMEDIATE takes the write lock up front, so a busy file fails here, before the change
        // has run.
        if (rc == SQLITE_OK) {
            rc = step(stmt);
            if (rc == SQLITE_DONE) rc = queryText(db, "COMMIT", nullptr);
        } else {
            // The statement never ran, so step did not clean it; the caller's pointers must still
            // be dropped.
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
        if (rc == SQLITE_OK || rc == SQLITE_DONE) return true;
        // Some errors make SQLite roll back by itself, and a failed BEGIN opens nothing;
        // autocommit is off only while a transaction is still open.
        if (!sqlite3_get_autocommit(db)) queryText(db, "ROLLBACK", nullptr);
        warnOnce("duohop: could not save " + std::string(what) + " in " + printable(path) + ": " +
                 briefOf(rc) + "; will retry");
        return false;
    }
};

std::unique_ptr<SqliteSubmissionQueue> SqliteSubmissionQueue::open(const std::string& path,
                                                                   std::string& why) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // Without the CREATE flag a missing file is an error rather than a new empty database.
    int rc = sqlite3_open_v2(path.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    sqlite3* const db = impl->db;
    // Reads rc by reference, so the failing code must be stored in rc before the call.
    auto fail = [&](const std::string& what) {
        why = what + ": " + describe(db, rc);
        return nullptr;
    };
    if (rc != SQLITE_OK) return fail("cannot open the score file");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 200);  // start-up, not a frame
    std::string type;
    if ((rc = queryText(db, kFindScores, &type)) != SQLITE_OK)
        return fail("cannot read the schema");
    // Comes before the CREATE statements, so a file without that table gains none of ours.
    if (type.empty()) {
        why = "the score file has no scores table";
        return nullptr;
    }
    // SQLite does not store the synchronous setting in the file, so each new connection must set
    // it.
    if ((rc = queryText(db, "PRAGMA synchronous=FULL", nullptr)) != SQLITE_OK ||
        (rc = queryText(db, kCreateRuns, nullptr)) != SQLITE_OK ||
        (rc = queryText(db, kCreateSettings, nullptr)) != SQLITE_OK)
        return fail("cannot create the queue's tables");
    // CREATE TABLE IF NOT EXISTS accepts a same-named table with other columns; preparing against
    // it is what exposes the mismatch.
    if ((rc = impl->insert.prepare(db, kInsertRun, true)) != SQLITE_OK ||
        (rc = impl->remove.prepare(db, kDeleteRun, true)) != SQLITE_OK ||
        (rc = impl->put.prepare(db, kPutSetting, true)) != SQLITE_OK ||
        (rc = impl->unset.prepare(db, kDeleteSetting, true)) != SQLITE_OK)
        return fail("cannot prepare the queue's statements (the tables are not ours)");

    // Built before loading because the loop below calls erase, which needs impl_; the local db
    // stays valid, as the queue now owns the connection.
    std::unique_ptr<SqliteSubmissionQueue> queue(new SqliteSubmissionQueue(std::move(impl)));
    {
        Stmt select;
        if ((rc = select.prepare(db, kSelectRuns)) != SQLITE_OK)
            return fail("cannot read the queued runs");
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            Submission s;
            s.rowId = sqlite3_column_int64(select.get(), 0);
            s.replay = blobOf(select.get(), 1);
            s.claimed = static_cast<int32_t>(sqlite3_column_int64(select.get(), 2));
            s.queuedAt = sqlite3_column_int64(select.get(), 3);
            s.saved = true;
            // A replay of exactly 262144 bytes is kept and one of 262145 is erased. Erased rows
            // use up no key.
            if (s.replay.empty() || s.replay.size() > kMaxReplayBytes) {
                queue->erase(s);
                continue;
            }
            s.key = queue->nextKey_++;
            queue->runs_.push_back(std::move(s));
        }
        // The loop also ends on an error; accepting that would pass off a partly read queue as
        // complete.
        if (rc != SQLITE_DONE) return fail("cannot read the queued runs");
    }
    {
        Stmt select;
        if ((rc = select.prepare(db, kSelectSettings)) != SQLITE_OK)
            return fail("cannot read the settings");
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW)
            queue->settings_.emplace_back(blobOf(select.get(), 0), blobOf(select.get(), 1));
        if (rc != SQLITE_DONE) return fail("cannot read the settings");
    }
    return queue;
}

SqliteSubmissionQueue::SqliteSubmissionQueue(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
SqliteSubmissionQueue::~SqliteSubmissionQueue() = default;

bool SqliteSubmissionQueue::write(Submission& s) {
    sqlite3_stmt* st = impl_->insert.get();
    sqlite3_bind_blob(st, 1, s.replay.data(), static_cast<int>(s.replay.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 2, s.claimed);
    sqlite3_bind_int64(st, 3, s.queuedAt);
    if (!impl_->commitOne(st, kAddBusyMs, "a run for the score server")) return false;
    // Set only after the commit, so a failed write leaves the run marked as it was.
    s.rowId = sqlite3_last_insert_rowid(impl_->db);
    s.saved = true;
    return true;
}

void SqliteSubmissionQueue::erase(const Submission& s) {
    sqlite3_stmt* st = impl_->remove.get();
    sqlite3_bind_int64(st, 1, s.rowId);
    // A row left behind is sent once more next launch; the server answers it as before.
    impl_->commitOne(st, kRemoveBusyMs, "the score server's answer");
}

void SqliteSubmissionQueue::writeSetting(const std::string& key,
                                         const std::optional<std::string>& value) {
    // No value means delete the key, which binds ?1 alone; a value goes to the upsert as ?2.
    sqlite3_stmt* st = value ? impl_->put.get() : impl_->unset.get();
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value)
        sqlite3_bind_text(st, 2, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
    impl_->commitOne(st, kAddBusyMs, "a setting");
}

}  // namespace engine
