/*
 * Keeps reported scores in a `scores` table of an SQLite file, with a text queue beside it for
 * rows the file could not take. Opening vets the path, loads the rows or sets a damaged file
 * aside, then merges the queue and saves what is still unsaved. A save writes the dirty rows in
 * one transaction and only then rewrites or removes the queue. A crash between the two leaves a
 * score in both places, and the next opening matches the copies. `status` decides whether a file
 * that is not in use may be tried again.
 */
#include "platform/services/sqlite/SqliteScoreStore.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sstream>
#include <utility>

#include "platform/io/AtomicFile.h"
#include "platform/io/PrintableText.h"
#include "platform/io/SafePath.h"
#include "platform/io/WarnOnce.h"
#include "platform/io/sqlite/SqliteFile.h"

namespace engine {

using namespace sqlitefile;

namespace {

// Constant statements; every value travels as a bound parameter.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS scores(id INTEGER PRIMARY KEY, leaderboard TEXT NOT NULL, "
    "player TEXT NOT NULL, score INTEGER NOT NULL, reported_at INTEGER NOT NULL, "
    "waiting INTEGER NOT NULL)";
constexpr const char* kFindTable =
    "SELECT type FROM sqlite_schema WHERE name = 'scores' COLLATE NOCASE";
// Counts indexes, views and triggers as well as tables, so "0" means a database with nothing in
// it.
constexpr const char* kCountObjects = "SELECT count(*) FROM sqlite_schema";
constexpr const char* kSelectAll =
    "SELECT id, leaderboard, player, score, reported_at, waiting FROM scores ORDER BY id";
constexpr const char* kInsert =
    "INSERT INTO scores(leaderboard, player, score, reported_at, waiting) "
    "VALUES(?1, ?2, ?3, ?4, ?5)";
// The waiting flag is the one column that changes after a row is stored.
constexpr const char* kUpdate = "UPDATE scores SET waiting = ?2 WHERE id = ?1";

/// A report is made inside a frame: it never waits for another process's lock.
constexpr int kReportBusyMs = 0;
/// The queue holds a few scores; anything this large is not one of ours.
constexpr size_t kMaxQueueBytes = 4u << 20;
constexpr const char* kQueueHeader = "duohop-score-queue 1";

// Reads the column as bytes with an explicit length, so a zero byte inside a name does not cut it
// short. NULL and empty values both come back as an empty string.
std::string columnText(sqlite3_stmt* s, int col) {
    const void* p = sqlite3_column_blob(s, col);
    const int n = sqlite3_column_bytes(s, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// Turns a name into one field without spaces or line breaks, which the queue's line format depends
// on: "Al" becomes "x416c", and an empty name "x". The unsigned loop variable keeps bytes above
// 127 from giving a negative index.
std::string hexOf(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "x";  // never empty, so a field is never missing
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// Reverses `hexOf`. A valid field has an odd length, the "x" and then pairs: "x416c" has 5
// characters and gives "Al". Capital digits are refused, since `hexOf` writes none. After false,
// `bytes` may hold a part of the name.
bool unhex(const std::string& text, std::string& bytes) {
    if (text.empty() || text[0] != 'x' || text.size() % 2 != 1) return false;
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    bytes.clear();
    for (size_t i = 1; i < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// The waiting flag is left out, as it can change between the writing of the queue and that of the
// file.
bool sameReport(const ScoreRow& a, const ScoreRow& b) {
    return a.leaderboard == b.leaderboard && a.player == b.player && a.score == b.score &&
           a.reportedAt == b.reportedAt;
}

}  // namespace

// While `db` is null, only `Deferred` lets `reopen` try the file again. `brief` and `detail`
// follow the latest failure, while `reason` keeps what opening found until the file comes into
// use.
struct SqliteScoreStore::Impl {
    std::string path, queuePath;
    Options options;
    sqlite3* db = nullptr;
    Stmt insert, update, begin, commit, rollback;
    OpenStatus status = OpenStatus::Ok;
    std::string reason;        ///< why the file is not in use
    std::string brief;         ///< why the last write failed, or why no file is used
    std::string detail;        ///< the same with the step and SQLite's words
    std::string queueProblem;  ///< why the queue cannot be written; empty while it can

    ~Impl() { close(); }
    void close() {
        insert = Stmt();
        update = Stmt();
        begin = Stmt();
        commit = Stmt();
        rollback = Stmt();
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }
    void warn(const std::string& line) const {
        if (options.warnOnFailedWrite) warnOnce(line);
    }

    /// Opens and checks the file, loading its rows; Problem::None on success. `otherSchema`
    /// tells a sound database whose tables are not ours.
    Problem attempt(std::vector<ScoreRow>& rows, std::string& why, int busyMs, bool& otherSchema) {
        // Reset on entry, as `open` may call this twice with the same variable.
        otherSchema = false;
        auto failRc = [&](int rc, const std::string& what) {
            why = what + ": " + describe(db, rc);
            brief = briefOf(rc);
            // A lock held by another process must not pass for damage: `open` moves a corrupt file
            // aside, but only defers an unusable one.
            const Problem p = isBusy(rc) ? Problem::Unusable : classify(rc);
            close();
            return p;
        };
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        if (rc != SQLITE_OK) {
            failRc(rc, "cannot open");
            // Any failure to open is `Unusable`, whatever the code, so it does not lead to the
            // file being moved.
            return Problem::Unusable;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyMs);
        std::string check;
        // SQLite reads the file only when first asked for something, so a file that is no database
        // shows up at this step and not at the opening above.
        if ((rc = queryText(db, "PRAGMA quick_check", &check)) != SQLITE_OK)
            return failRc(rc, "integrity check failed");
        if (check != "ok") {
            why = "integrity check: " + printable(check);
            close();
            return Problem::Corrupt;
        }
        if (sqlite3_db_readonly(db, "main") == 1 || !directoryWritable(path) ||
            readOnlyFile(path)) {
            why = brief = "the file or its folder is read-only";
            close();
            return Problem::Unusable;
        }
        std::string type;
        if ((rc = queryText(db, kFindTable, &type)) != SQLITE_OK)
            return failRc(rc, "cannot read the schema");
        // Without a scores table, only an empty database is taken over. One that holds a table and
        // an index of another program counts "2" and is reported as having another schema.
        if (type.empty()) {
            std::string count;
            if ((rc = queryText(db, kCountObjects, &count)) != SQLITE_OK)
                return failRc(rc, "cannot read the schema");
            if (count != "0") {
                why = "the database holds other tables and no scores table";
                otherSchema = true;
                close();
                return Problem::Corrupt;
            }
            if ((rc = queryText(db, kCreate, nullptr)) != SQLITE_OK)
                return failRc(rc, "cannot create the scores table");
        } else if (sqlite3_stricmp(type.c_str(), "table") != 0) {
            // A view (or anything else) takes no inserts: every report would fail.
            why = "scores is a " + printable(type) + ", not a table";
            otherSchema = true;
            close();
            return Problem::Corrupt;
        }
        {
            // The block ends the statement's life before the journal mode is changed below.
            Stmt select;
            // A scores table without our columns fails here and counts as damaged.
            if ((rc = select.prepare(db, kSelectAll)) != SQLITE_OK) {
                why = "the scores table does not have the expected columns";
                otherSchema = true;
                close();
                return Problem::Corrupt;
            }
            while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
                sqlite3_stmt* s = select.get();
                ScoreRow row;
                row.id = sqlite3_column_int64(s, 0);
                row.leaderboard = columnText(s, 1);
                row.player = columnText(s, 2);
                row.score = sqlite3_column_int64(s, 3);
                row.reportedAt = sqlite3_column_int64(s, 4);
                row.waiting = sqlite3_column_int64(s, 5) != 0;
                // The row matches the file, so `write` skips it until something changes.
                row.dirty = false;
                // Rows go straight into the caller's vector, so a later failure leaves some
                // behind; callers clear it or pass a temporary one.
                rows.push_back(std::move(row));
            }
            // `select` is still open when `failRc` closes the connection. sqlite3_close_v2 allows
            // that and frees the connection once the statement is finalised.
            if (rc != SQLITE_DONE) return failRc(rc, "cannot read the scores table");
        }
        // The answer is ignored: if the mode cannot be switched now, the file still works in the
        // one it has. The `synchronous` setting after it is required, since it makes a commit wait
        // for the disk.
        queryText(db, "PRAGMA journal_mode=DELETE", nullptr);
        if ((rc = queryText(db, "PRAGMA synchronous=FULL", nullptr)) != SQLITE_OK)
            return failRc(rc, "cannot set synchronous=FULL");
        if ((rc = insert.prepare(db, kInsert, true)) != SQLITE_OK ||
            (rc = update.prepare(db, kUpdate, true)) != SQLITE_OK ||
            (rc = begin.prepare(db, "BEGIN IMMEDIATE", true)) != SQLITE_OK ||
            (rc = commit.prepare(db, "COMMIT", true)) != SQLITE_OK ||
            (rc = rollback.prepare(db, "ROLLBACK", true)) != SQLITE_OK)
            return failRc(rc, "cannot prepare statements");
        brief.clear();
        return Problem::None;
    }

    /// Opens the file again if it could not be opened before (not if it was refused), and
    /// puts the rows it holds ahead of the ones reported meanwhile.
    bool reopen(std::vector<ScoreRow>& rows, int busyMs) {
        // True means the file is ready for writing. Damage found here is not moved aside, which
        // only `open` does; `status` stays `Deferred` and the next write tries again.
        if (db) return true;
        if (status != OpenStatus::Deferred) return false;
        // Loaded apart, so a failed attempt leaves the scores reported meanwhile untouched.
        std::vector<ScoreRow> stored;
        std::string why;
        bool otherSchema = false;
        if (attempt(stored, why, busyMs, otherSchema) != Problem::None) {
            // Still not usable: keep the first reason, take the latest words.
            if (brief.empty()) brief = "the file cannot be used";
            detail = why;
            return false;
        }
        status = OpenStatus::Ok;
        reason.clear();
        // Stored rows go in front, which keeps the list in the order of reporting.
        for (ScoreRow& row : rows) stored.push_back(std::move(row));
        rows = std::move(stored);
        return true;
    }

    // For statements that return no rows. Clearing the bindings matters because the names are
    // bound without a copy and their strings may be gone by the next use.
    int step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc;
    }

    // Writes the dirty rows in one transaction: id 0 means an insert, any other id an update of
    // the waiting flag. With a dirty row 7, a clean row 8 and a new row, it makes one UPDATE and
    // one INSERT. After a failure the rows keep their ids and dirty flags, so the next call
    // repeats the work.
    bool write(std::vector<ScoreRow>& rows, int busyMs) {
        // Has to come before any pointer into `rows` is taken, because it may replace the vector's
        // contents.
        if (!reopen(rows, busyMs)) return false;
        sqlite3_busy_timeout(db, busyMs);
        std::vector<std::pair<ScoreRow*, int64_t>> inserted;
        auto fail = [&](int rc, const char* what) {
            brief = briefOf(rc);
            detail = std::string(what) + ": " + describe(db, rc);
            // Autocommit is off only inside a transaction. SQLite may have rolled back by itself
            // already, and a ROLLBACK would then be an error.
            if (!sqlite3_get_autocommit(db)) step(rollback.get());
            warn("duohop: could not save scores to " + printable(path) + ": " + brief + " (" +
                 detail + "); will retry");
            return false;
        };
        int rc = step(begin.get());
        if (rc != SQLITE_DONE) return fail(rc, "BEGIN IMMEDIATE");
        for (ScoreRow& row : rows) {
            if (!row.dirty) continue;
            if (row.id == 0) {
                sqlite3_stmt* s = insert.get();
                // The explicit length lets a name hold a zero byte, and SQLITE_STATIC is enough
                // because `step` runs before the row can change.
                sqlite3_bind_text(s, 1, row.leaderboard.data(),
                                  static_cast<int>(row.leaderboard.size()), SQLITE_STATIC);
                sqlite3_bind_text(s, 2, row.player.data(), static_cast<int>(row.player.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_int64(s, 3, row.score);
                sqlite3_bind_int64(s, 4, row.reportedAt);
                sqlite3_bind_int(s, 5, row.waiting ? 1 : 0);
                if ((rc = step(s)) != SQLITE_DONE) return fail(rc, "adding a score");
                inserted.emplace_back(&row, sqlite3_last_insert_rowid(db));
            } else {
                sqlite3_stmt* s = update.get();
                sqlite3_bind_int64(s, 1, row.id);
                sqlite3_bind_int(s, 2, row.waiting ? 1 : 0);
                if ((rc = step(s)) != SQLITE_DONE) return fail(rc, "publishing a score");
            }
        }
        if ((rc = step(commit.get())) != SQLITE_DONE) return fail(rc, "COMMIT");
        // Ids are taken only once the rows are on disk, so a rolled-back insert is retried.
        for (auto& [row, id] : inserted) row->id = id;
        // Cleared only after COMMIT; a flag dropped earlier would lose the change if the
        // transaction were rolled back.
        for (ScoreRow& row : rows) row.dirty = false;
        brief.clear();
        detail.clear();
        return true;
    }

    /// Keeps every score not in the file yet in the queue, or removes the queue when there is
    /// none. False with `queueProblem` set when the queue cannot be written.
    bool keepQueue(const std::vector<ScoreRow>& rows) {
        // The queue is built anew from `rows` each time and nothing is appended, so `readQueue`
        // must have merged the old lines before the first call.
        std::ostringstream text;
        text << kQueueHeader << '\n';
        size_t kept = 0;
        for (const ScoreRow& row : rows) {
            // A row with an id is in the file already, even if its waiting flag has yet to be
            // updated there.
            if (row.id != 0) continue;
            // Five fields, one line per score: board "a", player "b", score 120, time 50, waiting,
            // gives "x61 x62 120 50 1".
            text << hexOf(row.leaderboard) << ' ' << hexOf(row.player) << ' ' << row.score << ' '
                 << row.reportedAt << ' ' << (row.waiting ? 1 : 0) << '\n';
            ++kept;
        }
        std::string error;
        if (kept == 0) {
            // Only a regular file of ours is removed; anything else there was never ours.
            if (entryAt(queuePath) == EntryKind::Regular && ::unlink(queuePath.c_str()) != 0 &&
                errno != ENOENT) {
                queueProblem = std::string("cannot remove it: ") + std::strerror(errno);
                return false;
            }
            queueProblem.clear();
            return true;
        }
        if (!writeFileAtomically(queuePath, text.str(), error)) {
            queueProblem = error;
            return false;
        }
        queueProblem.clear();
        return true;
    }

    /// Adds the queued scores that are not in `rows` yet. A line that cannot be read is
    /// skipped with a warning.
    void readQueue(std::vector<ScoreRow>& rows) {
        std::string bytes, why;
        bool missing = false;
        // A missing queue is the normal case and gives no warning; a link is not followed.
        if (!readRegularFile(queuePath, kMaxQueueBytes, bytes, why, /*followLink=*/false,
                             &missing)) {
            if (!missing)
                warn("duohop: cannot read the queued scores in " + printable(queuePath) + ": " +
                     why);
            return;
        }
        std::istringstream in(bytes);
        std::string line;
        if (!std::getline(in, line) || line != kQueueHeader) {
            warn("duohop: " + printable(queuePath) + " is not a score queue; it was left as it is");
            return;
        }
        // Sized before any queued row is added, so queue lines are compared with the rows already
        // loaded and not with each other.
        std::vector<bool> matched(rows.size(), false);
        size_t bad = 0;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string board, player, rest;
            ScoreRow row;
            int waiting = 0;
            // A number too large for its field fails the extraction, and a sixth field or a flag
            // other than 0 or 1 makes the line bad as well.
            if (!(fields >> board >> player >> row.score >> row.reportedAt >> waiting) ||
                (fields >> rest) || !unhex(board, row.leaderboard) || !unhex(player, row.player) ||
                (waiting != 0 && waiting != 1)) {
                ++bad;
                continue;
            }
            row.waiting = waiting == 1;
            // Written to the file before the queue could be removed (a crash in between).
            bool already = false;
            for (size_t i = 0; i < matched.size() && !already; ++i) {
                // A stored row answers for one queued line only. If the file holds one report of
                // 120 at time 50 and the queue two such lines, the first is matched and the second
                // is added, as two equal reports are two scores.
                if (matched[i] || !sameReport(rows[i], row)) continue;
                matched[i] = already = true;
            }
            if (!already) rows.push_back(std::move(row));
        }
        if (bad)
            warn("duohop: skipped " + std::to_string(bad) + " damaged line(s) in " +
                 printable(queuePath));
    }
};

SqliteScoreStore::SqliteScoreStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqliteScoreStore::~SqliteScoreStore() = default;

// Shorthand in which one flag governs both the line at opening and those for failed writes.
std::unique_ptr<SqliteScoreStore> SqliteScoreStore::open(const std::string& path,
                                                         std::string* warning, bool warnOnStderr) {
    Options options;
    options.warnOnStderr = options.warnOnFailedWrite = warnOnStderr;
    return open(path, warning, options);
}

// Returns a store in every case, even if it can only keep scores in memory. `warning` gets the
// line about a file that is unusable or was replaced, and an empty string otherwise.
std::unique_ptr<SqliteScoreStore> SqliteScoreStore::open(const std::string& path,
                                                         std::string* warning,
                                                         const Options& options) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // For a path "a.db" the queue is "a.db-queue", in the same folder.
    impl->queuePath = path + "-queue";
    impl->options = options;
    std::vector<ScoreRow> rows;
    std::string line;
    const std::string shown = printable(path);
    auto notUsed = [&](OpenStatus status, const std::string& why, const std::string& brief) {
        impl->close();
        impl->status = status;
        impl->reason = why;
        // `brief` may refer to `impl->brief` itself; `close` leaves that string alone, so the
        // assignment keeps its text.
        impl->brief = brief;
        impl->detail = why;
        line = "duohop: cannot use the score file " + shown + " (" + why +
               "); scores are kept in memory and queued in " + printable(impl->queuePath) +
               (status == OpenStatus::Deferred ? " until it can be used" : "");
    };
    try {
        std::string why, brief, holds;
        // These checks come before `attempt`, which may create the file or add a table to it; a
        // file that is refused must be recognised before that.
        if (!preparePath(path, why, brief)) {
            notUsed(OpenStatus::Refused, why, brief);
        } else if (options.refuseForeignFiles && foreignFile(path)) {
            notUsed(OpenStatus::Refused, "it is not an SQLite database; it was left untouched",
                    "the score file is not a database");
        } else if (options.refuseForeignFiles && otherProgramsDatabase(path, "scores", &holds)) {
            notUsed(OpenStatus::Refused,
                    "it is another program's database (it holds " + printable(holds) +
                        " and no scores table); it was left untouched",
                    "the score file is another program's database");
        } else {
            bool otherSchema = false;
            const Problem first = impl->attempt(rows, why, options.openBusyMs, otherSchema);
            // `Deferred` lets later saves try the file again, which suits a lock or a read-only
            // folder that may go away.
            if (first == Problem::Unusable) {
                rows.clear();
                notUsed(OpenStatus::Deferred, why,
                        impl->brief.empty() ? "the file cannot be used" : impl->brief);
            } else if (first == Problem::Corrupt && otherSchema && options.refuseForeignFiles) {
                rows.clear();
                notUsed(OpenStatus::Refused, why + "; it was left untouched",
                        "the score file is another program's database");
            } else if (first == Problem::Corrupt) {
                rows.clear();
                std::string moveWhy;
                const std::string moved = moveAside(path, moveWhy);
                std::string again;
                // With the damaged file still in place nothing new can be made at this path, so
                // the store gives it up for the session.
                if (moved.empty()) {
                    notUsed(OpenStatus::Refused, "not a usable database (" + why + "), " + moveWhy,
                            "the file is damaged");
                } else if (impl->attempt(rows, again, options.openBusyMs, otherSchema) !=
                           Problem::None) {
                    notUsed(OpenStatus::Deferred,
                            "moved the unusable file to " + printable(moved) +
                                " but cannot create a new one: " + again,
                            impl->brief);
                } else {
                    // The store is in use from here on, yet `line` is set so that the player's
                    // fresh start is not silent.
                    impl->status = OpenStatus::RecoveredFromCorrupt;
                    line = "duohop: score file " + shown + " was not a usable database (" + why +
                           "); moved it to " + printable(moved) + " and started afresh";
                }
            }
        }
    } catch (const std::exception& e) {
        // The exception may have come halfway through loading, so the partial rows are dropped.
        rows.clear();
        notUsed(OpenStatus::Refused, e.what(), "the file cannot be used");
    }
    if (!line.empty() && options.warnOnStderr) warnOnce(line);
    if (warning) *warning = line;

    // Scores an earlier run could not write: into the file now, or kept queued.
    const EntryKind queued = entryAt(impl->queuePath);
    // Runs after the file's rows are loaded, which it needs to recognise scores stored already,
    // and also when the file is not in use, so queued scores are still in memory. An entry that is
    // not a regular file goes through too, so that `readQueue` can warn about it.
    if (queued != EntryKind::Missing && queued != EntryKind::Unreachable) impl->readQueue(rows);
    std::unique_ptr<SqliteScoreStore> store(new SqliteScoreStore(std::move(impl)));
    store->rows_ = std::move(rows);
    // The result is not needed: whatever cannot be written stays in `rows_` for the next save.
    if (store->unsaved() > 0) store->save(store->rows_);
    return store;
}

// False while the file is deferred or refused; a later save can turn a deferred store into a
// persistent one.
bool SqliteScoreStore::persistent() const {
    return impl_->db != nullptr;
}
std::string SqliteScoreStore::saveFailure() const {
    return impl_->brief;
}
SqliteScoreStore::OpenStatus SqliteScoreStore::openStatus() const {
    return impl_->status;
}
const std::string& SqliteScoreStore::reason() const {
    return impl_->reason;
}
const std::string& SqliteScoreStore::path() const {
    return impl_->path;
}
const std::string& SqliteScoreStore::queuePath() const {
    return impl_->queuePath;
}

// The file comes before the queue. After a successful write every row has an id, so `keepQueue`
// removes the queue; in the reverse order a crash could leave a score in neither. A write that
// fails returns false even if the queue took the scores.
bool SqliteScoreStore::save(std::vector<ScoreRow>& rows) {
    if (impl_->write(rows, kReportBusyMs)) return impl_->keepQueue(rows);
    impl_->keepQueue(rows);
    return false;
}

// The last chance to write, so it waits up to `exitBusyMs` for a lock. `line` is filled only when
// false is returned.
bool SqliteScoreStore::saveBeforeExit(std::string& line) {
    if (unsaved() == 0) return true;
    if (impl_->write(rows_, impl_->options.exitBusyMs)) {
        impl_->keepQueue(rows_);
        return true;
    }
    size_t fresh = 0;
    // Counts new scores only: of three dirty rows with ids 0, 0 and 7, two are fresh and the third
    // waits for its flag to be updated.
    for (const ScoreRow& row : rows_) fresh += row.dirty && row.id == 0;
    const std::string why =
        impl_->brief.empty() ? std::string("the file cannot be used") : impl_->brief;
    line = "could not save " + std::to_string(fresh) + " score(s) to " + printable(impl_->path) +
           ": " + why;
    if (fresh == 0) {
        // Only publications failed: the file still marks them waiting, and the next sign-in
        // publishes them again.
        line = "could not publish scores in " + printable(impl_->path) + ": " + why +
               "; the next sign-in publishes them";
    } else if (impl_->keepQueue(rows_)) {
        line += "; they are queued in " + printable(impl_->queuePath) +
                " and reported at the next launch";
    } else {
        line += "; they cannot be queued either (" + impl_->queueProblem + ") and are lost";
    }
    return false;
}

}  // namespace engine
