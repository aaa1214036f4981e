/*
 * Keeps finished runs in memory and mirrors them in a `runs` table of an SQLite file. Opening
 * reads the stored rows into `runs_`. A later save inserts the runs whose id is still 0 and
 * deletes the ids in `dropped_`, both in one transaction. `Impl` owns the connection, and a null
 * `db` means the runs live in memory only. In that state a save first tries to open the file again
 * and puts its rows ahead of the newer ones, unless the file was refused.
 */
#include "platform/services/sqlite/SqliteRunArchive.h"

#include <exception>
#include <utility>

#include "platform/io/PrintableText.h"
#include "platform/io/WarnOnce.h"
#include "platform/io/sqlite/SqliteFile.h"

namespace engine {

using namespace sqlitefile;

namespace {

// Constant statements; every value travels as a bound parameter.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS runs(id INTEGER PRIMARY KEY, mode INTEGER NOT NULL, "
    "seed INTEGER NOT NULL, score INTEGER NOT NULL, finished_at INTEGER NOT NULL, "
    "replay BLOB NOT NULL)";
// NOCASE follows SQLite's own rule for table names: a table called `Runs` would clash with ours,
// so it has to be found here.
constexpr const char* kFindTable = "SELECT type FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE";
constexpr const char* kSelectAll =
    "SELECT id, mode, seed, score, finished_at, replay FROM runs ORDER BY id";
// The id is left out so that SQLite picks it; `write` reads it back with
// sqlite3_last_insert_rowid.
constexpr const char* kInsert =
    "INSERT INTO runs(mode, seed, score, finished_at, replay) VALUES(?1, ?2, ?3, ?4, ?5)";
constexpr const char* kDelete = "DELETE FROM runs WHERE id = ?1";

/// A run is added inside a frame: it never waits for another process's lock.
constexpr int kAddBusyMs = 0;

}  // namespace

// Once `attempt` has returned, a non-null `db` means that the file is open, its rows are loaded
// and all five statements are prepared. `write` relies on that and checks nothing but `db`.
struct SqliteRunArchive::Impl {
    std::string path;
    Options options;
    sqlite3* db = nullptr;
    Stmt insert, remove, begin, commit, rollback;
    bool refused = false;  ///< the file holds a `runs` of another shape: never written
    std::string brief;     ///< why the last write failed, or why no file is used
    std::string detail;

    ~Impl() { close(); }
    // The statements go first, because sqlite3_close_v2 keeps a connection alive until its last
    // statement is finalised. A second call does nothing, as `db` is null by then.
    void close() {
        insert = Stmt();
        remove = Stmt();
        begin = Stmt();
        commit = Stmt();
        rollback = Stmt();
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    // Runs a statement that yields no rows, so SQLITE_DONE is success. The reset makes it usable
    // again, and clearing the bindings drops the pointers into the caller's memory that
    // SQLITE_STATIC left there.
    int step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc;
    }

    /// The type of the schema object `name` ("table", "view", ...), empty when there is none.
    int typeOf(const char* name, std::string& type) {
        type.clear();
        Stmt s;
        int rc = s.prepare(db, kFindTable);
        if (rc != SQLITE_OK) return rc;
        sqlite3_bind_text(s.get(), 1, name, -1, SQLITE_STATIC);
        if ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s.get(), 0);
            type = t ? reinterpret_cast<const char*>(t) : "";
            return SQLITE_OK;
        }
        // No row is a normal answer: the caller gets SQLITE_OK and an empty `type`.
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    /// Opens the file and reads its runs into `runs`; false with `brief`/`detail` set.
    bool attempt(std::vector<ArchivedRun>& runs, int busyMs) {
        // `describe` needs the open connection, so the texts are made before `close` drops it.
        auto failRc = [&](int rc, const std::string& what) {
            brief = briefOf(rc);
            detail = what + ": " + describe(db, rc);
            close();
            return false;
        };
        // Without SQLITE_OPEN_CREATE a missing file is an error here, not a new empty database.
        // SQLITE_OPEN_NOFOLLOW refuses a symbolic link.
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        if (rc != SQLITE_OK) return failRc(rc, "cannot open");
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyMs);
        // The folder counts too: SQLite creates the rollback journal beside the file, so a
        // writable file in a read-only folder still takes no transaction.
        if (sqlite3_db_readonly(db, "main") == 1 || !directoryWritable(path) ||
            readOnlyFile(path)) {
            brief = detail = "the file or its folder is read-only";
            close();
            return false;
        }
        std::string scores, type;
        if ((rc = typeOf("scores", scores)) != SQLITE_OK ||
            (rc = typeOf("runs", type)) != SQLITE_OK)
            return failRc(rc, "cannot read the schema");
        if (type.empty()) {
            // The score store makes the file; until it did, the file is not ours to add to.
            if (scores.empty()) {
                // `refused` stays false, so the next save looks again and goes on once the
                // `scores` table exists.
                brief = detail = "the score file is not set up yet";
                close();
                return false;
            }
            if ((rc = queryText(db, kCreate, nullptr)) != SQLITE_OK)
                return failRc(rc, "cannot create the runs table");
        } else if (sqlite3_stricmp(type.c_str(), "table") != 0) {
            // Ends all further tries for this object: both save paths test `refused` before
            // calling `attempt`.
            refused = true;
            brief = "the score file's runs are not a table";
            detail = "runs is a " + printable(type) + ", not a table";
            close();
            return false;
        }
        Stmt select;
        if ((rc = select.prepare(db, kSelectAll)) != SQLITE_OK) {
            refused = true;
            brief = "the score file's runs table is of another shape";
            detail = "the runs table does not have the expected columns";
            close();
            return false;
        }
        // Rows are gathered apart from `runs`, so a read that fails halfway leaves the caller's
        // unsaved runs as they were.
        std::vector<ArchivedRun> stored;
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            sqlite3_stmt* s = select.get();
            ArchivedRun run;
            run.id = sqlite3_column_int64(s, 0);
            const int64_t mode = sqlite3_column_int64(s, 1);
            run.mode = mode == 1 ? RunMode::Daily : RunMode::Normal;
            run.seed = static_cast<uint32_t>(sqlite3_column_int64(s, 2));
            run.score = sqlite3_column_int64(s, 3);
            run.finishedAt = sqlite3_column_int64(s, 4);
            // The pointer is asked for before the length, the order SQLite advises. An empty blob
            // gives a null pointer, which leaves `replay` empty and the run skipped below.
            const void* p = sqlite3_column_blob(s, 5);
            const int n = sqlite3_column_bytes(s, 5);
            if (p && n > 0) run.replay.assign(static_cast<const char*>(p), static_cast<size_t>(n));
            // A run without its replay proves nothing: left out (and dropped with the next
            // write, as a run no longer kept).
            if (run.replay.empty() || mode < 0 || mode > 1) continue;
            stored.push_back(std::move(run));
        }
        // Finished before the journal mode is changed, which an open read on the same connection
        // could block.
        select = Stmt();
        if (rc != SQLITE_DONE) return failRc(rc, "cannot read the runs table");
        queryText(db, "PRAGMA journal_mode=DELETE", nullptr);
        // The setting belongs to the connection and not to the file, so each opening has to make
        // it again.
        if ((rc = queryText(db, "PRAGMA synchronous=FULL", nullptr)) != SQLITE_OK)
            return failRc(rc, "cannot set synchronous=FULL");
        if ((rc = insert.prepare(db, kInsert, true)) != SQLITE_OK ||
            (rc = remove.prepare(db, kDelete, true)) != SQLITE_OK ||
            (rc = begin.prepare(db, "BEGIN IMMEDIATE", true)) != SQLITE_OK ||
            (rc = commit.prepare(db, "COMMIT", true)) != SQLITE_OK ||
            (rc = rollback.prepare(db, "ROLLBACK", true)) != SQLITE_OK)
            return failRc(rc, "cannot prepare statements");
        // Runs finished while the file could not be opened come after the ones it holds.
        for (ArchivedRun& run : runs) stored.push_back(std::move(run));
        // File rows come first: with ids 4 and 7 stored and two new runs in memory, the list
        // becomes 4, 7, 0, 0, and the next write inserts only the last two.
        runs = std::move(stored);
        brief.clear();
        detail.clear();
        return true;
    }

    // Needs a successful `attempt` first. With rows 3 and 4 in the file, a new run in `runs` and 3
    // in `dropped`, it inserts the run as id 5 and deletes row 3. On failure the ids and `dropped`
    // are unchanged, so the next call does the same work again.
    bool write(std::vector<ArchivedRun>& runs, std::vector<int64_t>& dropped, int busyMs) {
        if (!db) return false;
        sqlite3_busy_timeout(db, busyMs);
        // The pointers hold because `runs` is not resized in this method.
        std::vector<std::pair<ArchivedRun*, int64_t>> inserted;
        auto fail = [&](int rc, const char* what) {
            brief = briefOf(rc);
            detail = std::string(what) + ": " + describe(db, rc);
            // A failed BEGIN opens no transaction, and SQLite ends one by itself on some errors,
            // such as a full disk. ROLLBACK is sent only while one is open, and after `describe`
            // has read the error it would overwrite.
            if (!sqlite3_get_autocommit(db)) step(rollback.get());
            if (options.warnOnFailedWrite)
                warnOnce("duohop: could not keep the run in " + printable(path) + ": " + brief +
                         " (" + detail + "); will retry");
            return false;
        };
        // IMMEDIATE takes the write lock at once, so another writer is met here and not after some
        // of the inserts.
        int rc = step(begin.get());
        if (rc != SQLITE_DONE) return fail(rc, "BEGIN IMMEDIATE");
        for (ArchivedRun& run : runs) {
            if (run.id != 0) continue;
            sqlite3_stmt* s = insert.get();
            sqlite3_bind_int(s, 1, static_cast<int>(run.mode));
            sqlite3_bind_int64(s, 2, run.seed);
            sqlite3_bind_int64(s, 3, run.score);
            sqlite3_bind_int64(s, 4, run.finishedAt);
            // SQLITE_STATIC spares a copy of the replay; its bytes stay put until `step` clears
            // the binding.
            sqlite3_bind_blob(s, 5, run.replay.data(), static_cast<int>(run.replay.size()),
                              SQLITE_STATIC);
            if ((rc = step(s)) != SQLITE_DONE) return fail(rc, "adding a run");
            inserted.emplace_back(&run, sqlite3_last_insert_rowid(db));
        }
        for (int64_t id : dropped) {
            sqlite3_bind_int64(remove.get(), 1, id);
            if ((rc = step(remove.get())) != SQLITE_DONE) return fail(rc, "dropping a run");
        }
        if ((rc = step(commit.get())) != SQLITE_DONE) return fail(rc, "COMMIT");
        // Ids are taken only once the runs are on disk, so a rolled-back insert is retried.
        for (auto& [run, id] : inserted) run->id = id;
        dropped.clear();
        brief.clear();
        detail.clear();
        return true;
    }
};

SqliteRunArchive::SqliteRunArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqliteRunArchive::~SqliteRunArchive() = default;

// Returns an archive even when the file cannot be used; `persistent` then says false.
std::unique_ptr<SqliteRunArchive> SqliteRunArchive::open(const std::string& path,
                                                         std::string* warning,
                                                         const Options& options) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->options = options;
    std::vector<ArchivedRun> runs;
    try {
        impl->attempt(runs, options.openBusyMs);
    } catch (const std::exception& e) {
        impl->close();
        // After an exception the file is not tried again by later saves.
        impl->refused = true;
        impl->brief = "the file cannot be used";
        impl->detail = e.what();
    }
    if (warning)
        *warning = impl->db ? std::string()
                            : "duohop: cannot keep runs in " + printable(path) + " (" +
                                  impl->detail + "); they are kept in memory";
    std::unique_ptr<SqliteRunArchive> archive(new SqliteRunArchive(std::move(impl)));
    archive->runs_ = std::move(runs);
    return archive;
}

bool SqliteRunArchive::persistent() const {
    return impl_->db != nullptr;
}
std::string SqliteRunArchive::saveFailure() const {
    return impl_->brief;
}
const std::string& SqliteRunArchive::path() const {
    return impl_->path;
}

// A late opening is followed by `prune` before the write, so the write works on the trimmed list.
// Neither step waits for a lock.
bool SqliteRunArchive::save() {
    if (!impl_->db) {
        if (impl_->refused || !impl_->attempt(runs_, kAddBusyMs)) return false;
        prune();  // the runs the file held, opened late, may push some out
    }
    return impl_->write(runs_, dropped_, kAddBusyMs);
}

bool SqliteRunArchive::saveBeforeExit(std::string& line) {
    if (unsaved() == 0) return true;
    // If this opening fails, `write` finds `db` null and returns false at once, leaving `brief`
    // for the line below.
    if (!impl_->db && !impl_->refused && impl_->attempt(runs_, impl_->options.exitBusyMs)) prune();
    if (impl_->write(runs_, dropped_, impl_->options.exitBusyMs)) return true;
    size_t fresh = 0;
    // Each comparison adds 0 or 1: ids 4, 0, 0 give 2. A total of 0 means that only deletions were
    // outstanding.
    for (const ArchivedRun& run : runs_) fresh += run.id == 0;
    const std::string why =
        impl_->brief.empty() ? std::string("the file cannot be used") : impl_->brief;
    line = fresh ? "could not keep " + std::to_string(fresh) + " run(s) in " +
                       printable(impl_->path) + ": " + why + "; they were not kept"
                 : "could not drop old runs from " + printable(impl_->path) + ": " + why +
                       "; the next run drops them";
    return false;
}

}  // namespace engine
