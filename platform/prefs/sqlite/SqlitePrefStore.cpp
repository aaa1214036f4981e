/*
 * Serves integer preferences from a map in memory and writes changes to an SQLite file in one
 * transaction. Opening turns away foreign files if asked to, then attemptOpen validates the
 * database, loads its rows and prepares the statements into an Attempt. A good Attempt hands its
 * connection to Impl through adopt; a damaged file is moved aside and opening is tried once more;
 * otherwise the store runs without a file. A null db in Impl marks that last state, and the status
 * methods branch on it. Setting a value fills both values and pending; with a file open, a flush
 * empties pending only after COMMIT succeeds, so a failed flush is retried whole.
 */
#include "platform/prefs/sqlite/SqlitePrefStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/io/AtomicFile.h"
#include "platform/io/PrintableText.h"
#include "platform/io/WarnOnce.h"
#include "platform/io/sqlite/SqliteFile.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

using namespace sqlitefile;

// Every statement is constant text; keys and values only ever travel as bound parameters.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
constexpr const char* kSelectAll = "SELECT key, value FROM prefs";
// ON CONFLICT(key) compiles only if key alone is unique, which is why usablePrefsTable insists on
// a single-column primary key.
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
// Read back inside the flush's transaction: a trigger or rule in the file may swallow a write
// (RAISE(IGNORE)) or undo it without any error.
constexpr const char* kReadBack = "SELECT value FROM prefs WHERE key = ?1";
constexpr const char* kTableInfo = "SELECT name, type, pk FROM pragma_table_info('prefs')";
// NOCASE because SQLite matches table names without regard to case: a table called Prefs would
// answer the other statements too. The type is fetched since a view or an index can bear the name
// as well.
constexpr const char* kFindPrefs =
    "SELECT type FROM sqlite_schema WHERE name = 'prefs' COLLATE NOCASE";
constexpr const char* kCountObjects = "SELECT count(*) FROM sqlite_schema";

// The result of trying to open one file as a preference database.
struct Attempt {
    Problem problem = Problem::None;
    std::string reason;
    std::string brief;      ///< a few words, for the player
    sqlite3* db = nullptr;  // owned while problem == None
    /// A sound SQLite database that holds something other than preferences.
    bool otherSchema = false;
    // These belong to db and move together with it in Impl::adopt.
    Stmt upsert, readBack, begin, commit, rollback;
    std::map<std::string, int> values;

    Attempt() = default;
    // db is a raw owned handle, so a copy would close the same connection twice.
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    ~Attempt() { closeDb(); }

    // Runs from fail and again from the destructor; clearing db makes the second call harmless.
    void closeDb() {
        upsert = Stmt();
        readBack = Stmt();
        begin = Stmt();
        commit = Stmt();
        rollback = Stmt();
        // close_v2 also accepts a connection with a live statement, as when loading rows fails
        // while `select` is still in scope; SQLite then frees the connection once that statement
        // is finalised.
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }
    // Records a failure and closes the connection.
    void fail(Problem p, std::string why, std::string shortWhy = {}) {
        problem = p;
        reason = std::move(why);
        // Without a short text the problem picks one: Corrupt gives "the file is damaged",
        // anything else "the file cannot be used".
        brief = shortWhy.empty()
                    ? (p == Problem::Corrupt ? "the file is damaged" : "the file cannot be used")
                    : std::move(shortWhy);
        closeDb();
    }
    // Counts as Corrupt, but the flag lets open() refuse the file instead of moving it aside when
    // refuseForeignFiles is set.
    void failSchema(std::string why) {
        otherSchema = true;
        fail(Problem::Corrupt, std::move(why));
    }
    // The message is built from db before fail closes the connection. A busy file is Unusable
    // whatever else is true of it: another process is using it, so it must not be moved aside.
    void failRc(int rc, const std::string& what) {
        if (isBusy(rc)) {
            return fail(Problem::Unusable,
                        "it is locked by another process (" + what + ": " + describe(db, rc) + ")",
                        briefOf(rc));
        }
        fail(classify(rc), what + ": " + describe(db, rc), briefOf(rc));
    }
};

std::string lower(std::string s) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char holds
    // for non-ASCII bytes where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Checks that an existing `prefs` table has the columns the store needs.
bool usablePrefsTable(sqlite3* db, std::string& why) {
    Stmt s;
    if (s.prepare(db, kTableInfo) != SQLITE_OK) {
        why = "cannot read the prefs table layout: " + describe(db, SQLITE_ERROR);
        return false;
    }
    bool keyIsPk = false, valueIsInt = false;
    int pkColumns = 0;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        auto text = [&](int col) {
            const unsigned char* t = sqlite3_column_text(s.get(), col);
            return lower(t ? reinterpret_cast<const char*>(t) : "");
        };
        std::string name = text(0), type = text(1);
        int pk = sqlite3_column_int(s.get(), 2);
        // pk is the column's 1-based place in the primary key, or 0 outside it. PRIMARY KEY(key,
        // value) yields 1 and 2, so pkColumns ends at 2 and the table is rejected even though key
        // is part of the key.
        if (pk > 0) ++pkColumns;
        if (name == "key" && pk > 0) keyIsPk = true;
        // INTEGER affinity is what keeps stored values integers (SQLite's "INT" rule).
        if (name == "value" && type.find("int") != std::string::npos) valueIsInt = true;
    }
    if (!keyIsPk || pkColumns != 1 || !valueIsInt) {
        why = "the prefs table does not have the columns key TEXT PRIMARY KEY, value INTEGER";
        return false;
    }
    return true;
}

// Opens `path` read-write, validates it, loads every row and prepares the write statements.
void attemptOpen(const std::string& path, const SqlitePrefStore::Options& options, Attempt& a) {
    // CREATE makes a missing file an empty database, which the schema step below then fills.
    // NOFOLLOW refuses a path that is a symbolic link. SQLite usually sets a.db even when opening
    // fails, so the failure paths must still close it.
    int rc =
        sqlite3_open_v2(path.c_str(), &a.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        // Whatever the cause, a file that cannot even be opened is not moved aside.
        if (isBusy(rc)) return a.failRc(rc, "cannot open");
        a.fail(Problem::Unusable, "cannot open: " + describe(a.db, rc), briefOf(rc));
        return;
    }
    // From here result codes carry the detailed cause, and a locked file is waited for up to
    // busyTimeoutMs before SQLITE_BUSY comes back.
    sqlite3_extended_result_codes(a.db, 1);
    sqlite3_busy_timeout(a.db, options.busyTimeoutMs);

    // Reads the header and every page: garbage and damaged files show up here.
    std::string check;
    rc = queryText(a.db, "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) return a.failRc(rc, "integrity check failed");
    // The check's report runs to many lines of the file's own words: one cut, escaped line.
    if (check != "ok") return a.fail(Problem::Corrupt, "integrity check: " + printable(check));

    // SQLite may quietly open a write-protected file read-only, so success above does not prove it
    // can be written. The folder counts too, because the rollback journal is created beside the
    // file. Reading goes on regardless, so that stored values can still be used.
    const bool readOnly =
        sqlite3_db_readonly(a.db, "main") == 1 || !directoryWritable(path) || readOnlyFile(path);

    std::string prefsType;
    rc = queryText(a.db, kFindPrefs, &prefsType);
    if (rc != SQLITE_OK) return a.failRc(rc, "cannot read the schema");
    // No object is named prefs. A count of "0" means a new or empty database, which may receive
    // the table; with a count of "3" the file belongs to something else and nothing is added to
    // it.
    if (prefsType.empty()) {
        std::string count;
        rc = queryText(a.db, kCountObjects, &count);
        if (rc != SQLITE_OK) return a.failRc(rc, "cannot read the schema");
        if (count != "0") {
            return a.failSchema("the database holds other tables and no prefs table");
        }
        // Nothing has been stored yet, so there are no values to rescue and the attempt can end
        // here.
        if (readOnly)
            return a.fail(Problem::Unusable, "the file or its folder is read-only", "read-only");
        rc = queryText(a.db, kCreateTable, nullptr);
        if (rc != SQLITE_OK) return a.failRc(rc, "cannot create the prefs table");
    } else if (lower(prefsType) != "table") {
        return a.failSchema("prefs is a " + printable(prefsType) + ", not a table");
    } else {
        std::string why;
        if (!usablePrefsTable(a.db, why)) return a.failSchema(why);
    }

    {
        Stmt select;
        rc = select.prepare(a.db, kSelectAll);
        if (rc != SQLITE_OK) return a.failRc(rc, "cannot read the prefs table");
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            // Rows that do not hold a 32-bit integer were not written by this store; skip them.
            if (sqlite3_column_type(select.get(), 1) != SQLITE_INTEGER) continue;
            // Read as 64 bits so the range test sees the real number: sqlite3_column_int would cut
            // 4294967297 down to 1 and accept it. A skipped row reads as the caller's default and
            // stays in the file until its key is set and flushed.
            sqlite3_int64 v = sqlite3_column_int64(select.get(), 1);
            if (v < INT_MIN || v > INT_MAX) continue;
            // Pointer and length are used because a key may contain a zero byte. SQLite returns
            // null for a NULL or zero-length key; both become the empty string.
            const void* k = sqlite3_column_blob(select.get(), 0);
            int n = sqlite3_column_bytes(select.get(), 0);
            std::string key = k ? std::string(static_cast<const char*>(k), n) : std::string();
            a.values[key] = static_cast<int>(v);
        }
        // The loop also ends on an error, and a partly loaded map must not pass for the whole
        // table.
        if (rc != SQLITE_DONE) return a.failRc(rc, "cannot read the prefs table");
    }

    if (readOnly) {
        // Keep the values read so far: the caller seeds the in-memory store with them.
        auto values = std::move(a.values);
        a.fail(Problem::Unusable, "the file or its folder is read-only", "read-only");
        a.values = std::move(values);
        return;
    }

    // Durable on return from COMMIT: the journal and the file are synced before it reports.
    queryText(a.db, "PRAGMA journal_mode=DELETE", nullptr);
    rc = queryText(a.db, "PRAGMA synchronous=FULL", nullptr);
    if (rc != SQLITE_OK) return a.failRc(rc, "cannot set synchronous=FULL");

    // Triggers are compiled along with the statement, so one that names a missing table fails here
    // although the table layout passed. otherSchema stays false, so open() moves such a file
    // aside.
    rc = a.upsert.prepare(a.db, kUpsert, true);
    if (rc != SQLITE_OK) {
        return a.fail(Problem::Corrupt,
                      "the prefs table cannot take updates: " + describe(a.db, rc));
    }
    // The chain stops at the first failure, leaving its code in rc for the message.
    if ((rc = a.readBack.prepare(a.db, kReadBack, true)) != SQLITE_OK ||
        (rc = a.begin.prepare(a.db, "BEGIN IMMEDIATE", true)) != SQLITE_OK ||
        (rc = a.commit.prepare(a.db, "COMMIT", true)) != SQLITE_OK ||
        (rc = a.rollback.prepare(a.db, "ROLLBACK", true)) != SQLITE_OK) {
        return a.failRc(rc, "cannot prepare statements");
    }
}

}  // namespace

// values is what reads see; pending holds the part of it not yet committed. db is null when no
// file is in use, and then the fallback texts explain why.
struct SqlitePrefStore::Impl {
    std::string path;
    Options options;
    sqlite3* db = nullptr;
    Stmt upsert, readBack, begin, commit, rollback;
    std::map<std::string, int> values;
    std::map<std::string, int> pending;
    std::string lastError;
    std::string brief;          ///< a few words on the last failed flush
    std::string fallbackBrief;  ///< why no file is used at all (in-memory fallback)
    std::string fallbackDetail;
    bool failing = false;  // a warning for the current run of failed flushes was printed

    ~Impl() {
        upsert = Stmt();
        readBack = Stmt();
        begin = Stmt();
        commit = Stmt();
        rollback = Stmt();
        if (db) sqlite3_close_v2(db);
    }

    // Takes over the connection of a good attempt.
    void adopt(Attempt& a) {
        // Leaves a.db null, so the Attempt's destructor does not close the connection that now
        // belongs here.
        db = std::exchange(a.db, nullptr);
        upsert = std::move(a.upsert);
        readBack = std::move(a.readBack);
        begin = std::move(a.begin);
        commit = std::move(a.commit);
        rollback = std::move(a.rollback);
        values = std::move(a.values);
    }

    // Common exit for a failed flush. pending is left alone, so the next flush writes the same
    // values again along with newer ones.
    bool fail(const std::string& what, int rc, const std::string& message) {
        lastError = what + ": " + message;
        brief = briefOf(rc);
        // Autocommit is off only while a transaction is open. A busy COMMIT leaves it open, and
        // the next BEGIN would fail without this rollback; after some errors, such as a full disk,
        // SQLite may have rolled back already, and a failed BEGIN opened nothing.
        if (!sqlite3_get_autocommit(db)) {
            std::string ignored;
            run(rollback.get(), ignored);
        }
        if (!failing && options.warnOnFailedFlush) {
            warnOnce("duohop: could not save preferences to " + printable(path) + ": " + brief +
                     " (" + lastError + "); will retry");
        }
        failing = true;
        return false;
    }

    // Steps a statement that returns no rows and resets it; returns the step result and,
    // on failure, sets `message` (read before the reset can change it).
    int run(sqlite3_stmt* s, std::string& message) {
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) message = describe(db, rc);
        // The reset makes the statement reusable and ends its hold on the database. Clearing the
        // bindings drops the pointer to the key text, which was bound without a copy.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc;
    }

    // Whether the row of `key` now holds `value`, as the flush wrote it.
    int checkStored(const std::string& key, int value, std::string& message) {
        // Returns SQLITE_DONE for a match, like run, so flush tests both the same way; a mismatch
        // is reported as SQLITE_CONSTRAINT. If 5 was written and a trigger made it 3, the row is
        // found, 3 differs from 5, and the flush fails.
        sqlite3_stmt* s = readBack.get();
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            // The type is tested first because sqlite3_column_int64 converts: the text "abc" would
            // read as 0 and pass for a written 0.
            const bool same =
                sqlite3_column_type(s, 0) == SQLITE_INTEGER && sqlite3_column_int64(s, 0) == value;
            rc = same ? SQLITE_DONE : SQLITE_CONSTRAINT;
            if (!same)
                message = "a trigger in the file changed the value written to " + printable(key);
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_CONSTRAINT;
            message = "a trigger in the file dropped the value written to " + printable(key);
        } else {
            message = describe(db, rc);
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc;
    }

    bool flush() {
        // Without a file there is nothing to retry, so pending is dropped and the flush counts as
        // a success; the values stay readable in memory. Callers tell the two cases apart with
        // persistent().
        if (pending.empty() || !db) {
            pending.clear();
            lastError.clear();
            brief.clear();
            return true;
        }
        std::string message;
        // IMMEDIATE takes the write lock now, so a competing writer shows up before any value is
        // written.
        int rc = run(begin.get(), message);
        if (rc != SQLITE_DONE) return fail("BEGIN IMMEDIATE", rc, message);
        for (const auto& [key, value] : pending) {
            sqlite3_stmt* s = upsert.get();
            // SQLITE_STATIC means SQLite keeps the pointer without copying; the key lives in
            // pending, which does not change until the statement has run.
            sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(s, 2, value);
            rc = run(s, message);
            if (rc != SQLITE_DONE) return fail("writing a value", rc, message);
        }
        // A second pass after all the writes, since writing a later key may fire a trigger that
        // alters an earlier one. It must come before COMMIT, while a rollback can still undo
        // everything.
        for (const auto& [key, value] : pending) {
            rc = checkStored(key, value, message);
            if (rc != SQLITE_DONE) return fail("checking the written values", rc, message);
        }
        rc = run(commit.get(), message);
        if (rc != SQLITE_DONE) return fail("COMMIT", rc, message);
        // Reached only once the commit is durable. Resetting failing lets a later run of failures
        // warn again.
        pending.clear();
        lastError.clear();
        brief.clear();
        failing = false;
        return true;
    }
};

SqlitePrefStore::SqlitePrefStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl. It does not flush:
// values still pending are lost to the file, so flush before letting the store go.
SqlitePrefStore::~SqlitePrefStore() = default;

SqlitePrefStore::OpenResult SqlitePrefStore::open(const std::string& path) {
    return open(path, Options{});
}

SqlitePrefStore::OpenResult SqlitePrefStore::open(const std::string& path, const Options& options) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->options = options;
    OpenResult result;

    // Moves impl into the store, so whatever the store should hold must be set before the call and
    // impl is null afterwards. result is captured by reference, so it is returned with an explicit
    // move.
    auto finish = [&](OpenStatus status, std::string warning) {
        result.status = status;
        result.warning = std::move(warning);
        if (!result.warning.empty() && options.warnOnStderr) {
            std::fprintf(stderr, "%s\n", result.warning.c_str());
        }
        result.store.reset(new SqlitePrefStore(std::move(impl)));
        return std::move(result);
    };
    const std::string shown = path.empty() ? std::string("(none)") : printable(path);
    auto inMemory = [&](const std::string& why, const std::string& brief,
                        OpenStatus status = OpenStatus::InMemoryFallback) {
        result.reason = why;
        impl->fallbackBrief = brief;
        impl->fallbackDetail = "cannot use preferences file " + shown + ": " + why;
        return finish(status, "duohop: cannot use preferences file " + shown + " (" + why +
                                  "); preferences are kept in memory and will not be saved");
    };

    try {
        if (path.empty()) return inMemory("no path given", "no preference file");
        std::string why, brief;
        if (!preparePath(path, why, brief)) return inMemory(why, brief);

        // Comes before attemptOpen, where a Corrupt verdict would lead to the file being moved
        // aside.
        if (options.refuseForeignFiles && foreignFile(path)) {
            result.reason = "it is not an SQLite database; it was left untouched";
            impl->fallbackBrief = "the preference file is not a database";
            impl->fallbackDetail = "preferences file " + shown + " is not an SQLite database";
            return finish(OpenStatus::RefusedForeign,
                          "duohop: preferences file " + shown +
                              " is not an SQLite database; it was left untouched (name another "
                              "file, or move this one away)");
        }

        // Another program's database is recognised without an ordinary open, which would roll
        // a hot journal beside it back into it and delete the journal.
        if (std::string holds;
            options.refuseForeignFiles && otherProgramsDatabase(path, "prefs", &holds)) {
            result.reason =
                "it is an SQLite database that does not hold preferences (the database holds " +
                printable(holds) + " and no prefs table); it was left untouched";
            impl->fallbackBrief = "the preference file is another program's database";
            impl->fallbackDetail = "preferences file " + shown + " " + result.reason;
            return finish(OpenStatus::RefusedForeign,
                          "duohop: preferences file " + shown + " " + result.reason +
                              " (name another file, or move this one away)");
        }

        Attempt first;
        attemptOpen(path, options, first);
        if (first.problem == Problem::None) {
            impl->adopt(first);
            return finish(OpenStatus::Ok, {});
        }
        if (first.problem == Problem::Unusable) {
            // A read-only file still supplies the rows it held, so the session starts from them;
            // for failures before the rows were read this map is empty.
            impl->values = std::move(first.values);
            return inMemory(first.reason, first.brief);
        }
        // Catches what the earlier test let through, including a prefs table with unsuitable
        // columns. Without refuseForeignFiles such a file is moved aside like a damaged one.
        if (options.refuseForeignFiles && first.otherSchema) {
            // Another program's database: moving it aside would leave that program a fresh
            // preference file at its path.
            result.reason = "it is an SQLite database that does not hold preferences (" +
                            first.reason + "); it was left untouched";
            impl->fallbackBrief = "the preference file is another program's database";
            impl->fallbackDetail = "preferences file " + shown + " " + result.reason;
            return finish(OpenStatus::RefusedForeign,
                          "duohop: preferences file " + shown + " " + result.reason +
                              " (name another file, or move this one away)");
        }

        std::string moveWhy;
        // fail has already closed the first connection, so this process no longer has the database
        // open when the file is moved.
        std::string moved = moveAside(path, moveWhy);
        if (moved.empty()) {
            return inMemory("not a usable database (" + first.reason + "), " + moveWhy,
                            "the file is damaged");
        }
        result.movedTo = moved;
        Attempt second;
        // The path is now free, so this normally creates an empty database. There is no third try:
        // any failure here ends in memory.
        attemptOpen(path, options, second);
        if (second.problem != Problem::None) {
            return inMemory("moved the unusable file to " + printable(moved) +
                                " but cannot create a new one: " + second.reason,
                            second.brief);
        }
        impl->adopt(second);
        return finish(OpenStatus::RecoveredFromCorrupt,
                      "duohop: preferences file " + shown + " was not a usable database (" +
                          first.reason + "); moved it to " + printable(moved) +
                          " and started from defaults");
    } catch (const std::exception& e) {
        // Nothing above should throw; if the library does (out of memory), play from memory.
        if (!impl) impl = std::make_unique<Impl>();
        // impl may be new here, if the exception came after finish had moved it away, so path and
        // options are set again.
        impl->path = path;
        impl->options = options;
        return inMemory(e.what(), "the file cannot be used");
    }
}

// Sees values that are not flushed yet. find is used so that asking for an unknown key does not
// add it to all().
int SqlitePrefStore::getInt(const std::string& key, int defaultValue) const {
    auto it = impl_->values.find(key);
    return it == impl_->values.end() ? defaultValue : it->second;
}

// Setting a key three times before a flush leaves one pending entry with the last value, so one
// row is written.
void SqlitePrefStore::setInt(const std::string& key, int value) {
    impl_->values[key] = value;
    impl_->pending[key] = value;
}

// The result is dropped here; a failure shows through saveFailure, and the values stay pending.
void SqlitePrefStore::flushNow() {
    impl_->flush();
}
// Goes straight to the file and bypasses the base class's hold count, so it writes even while
// flushes are held.
bool SqlitePrefStore::tryFlush() {
    return impl_->flush();
}
std::map<std::string, int> SqlitePrefStore::all() const {
    return impl_->values;
}
std::map<std::string, int> SqlitePrefStore::pending() const {
    return impl_->pending;
}
// lastError serves as the flag for a failed flush: it is set on failure and cleared by the next
// success, while brief supplies the wording.
std::string SqlitePrefStore::saveFailure() const {
    if (!impl_->db) return impl_->fallbackBrief;
    return impl_->lastError.empty() ? std::string() : impl_->brief;
}
std::string SqlitePrefStore::saveFailureDetail() const {
    if (!impl_->db) return impl_->fallbackDetail;
    if (impl_->lastError.empty()) return {};
    return "could not save preferences to " + printable(impl_->path) + ": " + impl_->brief + " (" +
           impl_->lastError + ")";
}
// Stays true while flushes fail, because the connection is kept for the retry.
bool SqlitePrefStore::persistent() const {
    return impl_->db != nullptr;
}
const std::string& SqlitePrefStore::lastError() const {
    return impl_->lastError;
}
size_t SqlitePrefStore::pendingCount() const {
    return impl_->pending.size();
}
const std::string& SqlitePrefStore::path() const {
    return impl_->path;
}

}  // namespace engine
