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

namespace fs = std::filesystem;

namespace engine {

namespace {

// Every statement is constant text; keys and values only ever travel as bound parameters.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
constexpr const char* kSelectAll = "SELECT key, value FROM prefs";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kTableInfo = "SELECT name, type, pk FROM pragma_table_info('prefs')";
constexpr const char* kFindPrefs =
    "SELECT type FROM sqlite_schema WHERE name = 'prefs' COLLATE NOCASE";
constexpr const char* kCountObjects = "SELECT count(*) FROM sqlite_schema";

// RAII for one prepared statement.
class Stmt {
public:
    Stmt() = default;
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt(Stmt&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
    Stmt& operator=(Stmt&& other) noexcept {
        if (this != &other) {
            sqlite3_finalize(stmt_);
            stmt_ = std::exchange(other.stmt_, nullptr);
        }
        return *this;
    }

    int prepare(sqlite3* db, const char* sql, bool persistent = false) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        return sqlite3_prepare_v3(db, sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_,
                                  nullptr);
    }
    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

enum class Problem { None, Corrupt, Unusable };

Problem classify(int rc) {
    int primary = rc & 0xff;
    return (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) ? Problem::Corrupt
                                                                   : Problem::Unusable;
}

std::string describe(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text.empty() ? std::string(sqlite3_errstr(rc)) : text;
}

/// A few words for the player's notice ("Progress could not be saved: disk full").
std::string briefOf(int rc) {
    switch (rc & 0xff) {
        case SQLITE_FULL:
            return "disk full";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "the file is locked by another process";
        case SQLITE_READONLY:
            return "the file is read-only";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "permission denied";
        case SQLITE_IOERR:
            return "disk error";
        case SQLITE_CONSTRAINT:
            return "the database refused the write";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "the file is damaged";
        case SQLITE_CANTOPEN:
            return "the file cannot be opened";
        default:
            return "database error";
    }
}

bool isBusy(int rc) {
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

/// Words for a failed system call on the preference path.
std::string briefOfErrno(int err) {
    switch (err) {
        case ENAMETOOLONG:
            return "path too long";
        case ENOTDIR:
            return "a part of the path is a file";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EROFS:
            return "read-only file system";
        case ENOSPC:
        case EDQUOT:
            return "disk full";
        case ELOOP:
            return "too many symbolic links";
        default:
            return std::strerror(err);
    }
}

// The result of trying to open one file as a preference database.
struct Attempt {
    Problem problem = Problem::None;
    std::string reason;
    std::string brief;      ///< a few words, for the player
    sqlite3* db = nullptr;  // owned while problem == None
    Stmt upsert, begin, commit, rollback;
    std::map<std::string, int> values;

    Attempt() = default;
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    ~Attempt() { closeDb(); }

    void closeDb() {
        upsert = Stmt();
        begin = Stmt();
        commit = Stmt();
        rollback = Stmt();
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }
    // Records a failure and closes the connection.
    void fail(Problem p, std::string why, std::string shortWhy = {}) {
        problem = p;
        reason = std::move(why);
        brief = shortWhy.empty()
                    ? (p == Problem::Corrupt ? "the file is damaged" : "the file cannot be used")
                    : std::move(shortWhy);
        closeDb();
    }
    void failRc(int rc, const std::string& what) {
        if (isBusy(rc)) {
            return fail(Problem::Unusable,
                        "it is locked by another process (" + what + ": " + describe(db, rc) + ")",
                        briefOf(rc));
        }
        fail(classify(rc), what + ": " + describe(db, rc), briefOf(rc));
    }
};

// Runs a parameterless statement whose single text column is collected, row by row.
int queryText(sqlite3* db, const char* sql, std::string* firstRow) {
    Stmt s;
    int rc = s.prepare(db, sql);
    if (rc != SQLITE_OK) return rc;
    bool first = true;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        if (first && firstRow) {
            const unsigned char* t = sqlite3_column_text(s.get(), 0);
            *firstRow = t ? reinterpret_cast<const char*>(t) : "";
        }
        first = false;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string lower(std::string s) {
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

bool directoryWritable(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) parent = ".";
    return ::access(parent.c_str(), W_OK | X_OK) == 0;
}

/// The first folder on the way to `path` that exists but is not a folder; empty if none.
std::string fileInTheWay(const fs::path& path) {
    fs::path prefix;
    for (const fs::path& part : path) {
        prefix /= part;
        struct stat st {};
        if (::stat(prefix.c_str(), &st) != 0) return {};
        if (!S_ISDIR(st.st_mode)) return prefix.string();
    }
    return {};
}

/// Checks the path and makes its folder before SQLite sees it, so every kind of unusable
/// path gets its own words. False with `why` (full) and `brief` (a few words) set.
bool preparePath(const std::string& path, std::string& why, std::string& brief) {
    auto failErrno = [&](int err, const std::string& what) {
        brief = briefOfErrno(err);
        if (err == ENOTDIR) {
            const std::string file = fileInTheWay(fs::path(path).parent_path());
            why = (file.empty() ? std::string("a part of the path") : printable(file)) +
                  " is a file, not a folder";
        } else if (err == ENAMETOOLONG) {
            why = "the path is too long";
        } else {
            why = what + ": " + std::strerror(err);
        }
        return false;
    };
    if (path.find('\0') != std::string::npos) {
        why = brief = "the path contains a NUL byte";
        return false;
    }
    if (path.size() >= PATH_MAX) return failErrno(ENAMETOOLONG, "");
    for (const fs::path& part : fs::path(path))
        if (part.native().size() > NAME_MAX) return failErrno(ENAMETOOLONG, "");

    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return failErrno(errno, "cannot reach the folder " + printable(parent.string()));
            std::error_code ec;
            fs::create_directories(parent, ec);
            if (ec) {
                return failErrno(ec.value(),
                                 "cannot create the folder " + printable(parent.string()));
            }
        } else if (!S_ISDIR(st.st_mode)) {
            return failErrno(ENOTDIR, "");
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            why = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "not a regular file";
            brief = "the path is not a regular file";
            return false;
        }
    } else if (errno != ENOENT) {
        return failErrno(errno, "cannot reach the file");
    } else {
        // No file yet: SQLite would only say "unable to open database file".
        const std::string folder = parent.empty() ? std::string(".") : parent.string();
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            return failErrno(errno, "cannot create the file in the folder " + printable(folder));
    }
    return true;
}

/// True when `path` holds bytes that do not begin like an SQLite database. An empty file is a
/// new database to SQLite, so it is not foreign.
bool foreignFile(const std::string& path) {
    static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char head[sizeof kMagic] = {};
    in.read(head, sizeof head);
    const std::streamsize got = in.gcount();
    if (got == 0) return false;
    return got < static_cast<std::streamsize>(sizeof head) ||
           std::memcmp(head, kMagic, sizeof head) != 0;
}

// Opens `path` read-write, validates it, loads every row and prepares the write statements.
void attemptOpen(const std::string& path, const SqlitePrefStore::Options& options, Attempt& a) {
    int rc =
        sqlite3_open_v2(path.c_str(), &a.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // Whatever the cause, a file that cannot even be opened is not moved aside.
        if (isBusy(rc)) return a.failRc(rc, "cannot open");
        a.fail(Problem::Unusable, "cannot open: " + describe(a.db, rc), briefOf(rc));
        return;
    }
    sqlite3_extended_result_codes(a.db, 1);
    sqlite3_busy_timeout(a.db, options.busyTimeoutMs);

    // Reads the header and every page: garbage and damaged files show up here.
    std::string check;
    rc = queryText(a.db, "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) return a.failRc(rc, "integrity check failed");
    if (check != "ok") return a.fail(Problem::Corrupt, "integrity check: " + check);

    const bool readOnly = sqlite3_db_readonly(a.db, "main") == 1 || !directoryWritable(path);

    std::string prefsType;
    rc = queryText(a.db, kFindPrefs, &prefsType);
    if (rc != SQLITE_OK) return a.failRc(rc, "cannot read the schema");
    if (prefsType.empty()) {
        std::string count;
        rc = queryText(a.db, kCountObjects, &count);
        if (rc != SQLITE_OK) return a.failRc(rc, "cannot read the schema");
        if (count != "0") {
            return a.fail(Problem::Corrupt, "the database holds other tables and no prefs table");
        }
        if (readOnly)
            return a.fail(Problem::Unusable, "the file or its folder is read-only", "read-only");
        rc = queryText(a.db, kCreateTable, nullptr);
        if (rc != SQLITE_OK) return a.failRc(rc, "cannot create the prefs table");
    } else if (lower(prefsType) != "table") {
        return a.fail(Problem::Corrupt, "prefs is a " + prefsType + ", not a table");
    } else {
        std::string why;
        if (!usablePrefsTable(a.db, why)) return a.fail(Problem::Corrupt, why);
    }

    {
        Stmt select;
        rc = select.prepare(a.db, kSelectAll);
        if (rc != SQLITE_OK) return a.failRc(rc, "cannot read the prefs table");
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            // Rows that do not hold a 32-bit integer were not written by this store; skip them.
            if (sqlite3_column_type(select.get(), 1) != SQLITE_INTEGER) continue;
            sqlite3_int64 v = sqlite3_column_int64(select.get(), 1);
            if (v < INT_MIN || v > INT_MAX) continue;
            const void* k = sqlite3_column_blob(select.get(), 0);
            int n = sqlite3_column_bytes(select.get(), 0);
            std::string key = k ? std::string(static_cast<const char*>(k), n) : std::string();
            a.values[key] = static_cast<int>(v);
        }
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

    rc = a.upsert.prepare(a.db, kUpsert, true);
    if (rc != SQLITE_OK) {
        return a.fail(Problem::Corrupt,
                      "the prefs table cannot take updates: " + describe(a.db, rc));
    }
    if ((rc = a.begin.prepare(a.db, "BEGIN IMMEDIATE", true)) != SQLITE_OK ||
        (rc = a.commit.prepare(a.db, "COMMIT", true)) != SQLITE_OK ||
        (rc = a.rollback.prepare(a.db, "ROLLBACK", true)) != SQLITE_OK) {
        return a.failRc(rc, "cannot prepare statements");
    }
}

std::string utcTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
    return buf;
}

// Renames `path` (and any journal beside it) to `<path>.corrupt-<UTC time>`; returns the new
// name, or empty with `why` set. No rename ever replaces an existing name (a file, or a link
// planted there), and the folder is synced so the move survives a crash.
std::string moveAside(const std::string& path, std::string& why) {
    const std::string base = path + ".corrupt-" + utcTimestamp();
    std::string target;
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = false;
        std::string error;
        // A journal already at the new name would be replayed into the moved file: skip it.
        std::error_code ec;
        if (fs::exists(fs::symlink_status(candidate + "-journal", ec))) continue;
        if (renameNoReplace(path, candidate, error, &taken)) {
            target = candidate;
            break;
        }
        if (!taken) {
            why = "cannot move it aside: " + error;
            return {};
        }
    }
    if (target.empty()) {
        why = "cannot move it aside: no free name beside it";
        return {};
    }
    // A journal left beside the old file must not be replayed into the fresh one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string side = path + suffix;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(side, ec))) continue;
        std::string error;
        if (renameNoReplace(side, target + suffix, error)) continue;
        if (::unlink(side.c_str()) != 0) {
            why = "cannot move aside " + printable(side) + ": " + error;
            return {};
        }
    }
    return target;
}

}  // namespace

struct SqlitePrefStore::Impl {
    std::string path;
    Options options;
    sqlite3* db = nullptr;
    Stmt upsert, begin, commit, rollback;
    std::map<std::string, int> values;
    std::map<std::string, int> pending;
    std::string lastError;
    std::string brief;          ///< a few words on the last failed flush
    std::string fallbackBrief;  ///< why no file is used at all (in-memory fallback)
    std::string fallbackDetail;
    bool failing = false;  // a warning for the current run of failed flushes was printed

    ~Impl() {
        upsert = Stmt();
        begin = Stmt();
        commit = Stmt();
        rollback = Stmt();
        if (db) sqlite3_close_v2(db);
    }

    // Takes over the connection of a good attempt.
    void adopt(Attempt& a) {
        db = std::exchange(a.db, nullptr);
        upsert = std::move(a.upsert);
        begin = std::move(a.begin);
        commit = std::move(a.commit);
        rollback = std::move(a.rollback);
        values = std::move(a.values);
    }

    bool fail(const std::string& what, int rc, const std::string& message) {
        lastError = what + ": " + message;
        brief = briefOf(rc);
        if (!sqlite3_get_autocommit(db)) {
            std::string ignored;
            run(rollback.get(), ignored);
        }
        if (!failing && options.warnOnFailedFlush) {
            std::fprintf(stderr, "duohop: could not save preferences to %s: %s (%s); will retry\n",
                         printable(path).c_str(), brief.c_str(), lastError.c_str());
        }
        failing = true;
        return false;
    }

    // Steps a statement that returns no rows and resets it; returns the step result and,
    // on failure, sets `message` (read before the reset can change it).
    int run(sqlite3_stmt* s, std::string& message) {
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) message = describe(db, rc);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc;
    }

    bool flush() {
        if (pending.empty() || !db) {
            pending.clear();
            lastError.clear();
            brief.clear();
            return true;
        }
        std::string message;
        int rc = run(begin.get(), message);
        if (rc != SQLITE_DONE) return fail("BEGIN IMMEDIATE", rc, message);
        for (const auto& [key, value] : pending) {
            sqlite3_stmt* s = upsert.get();
            sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(s, 2, value);
            rc = run(s, message);
            if (rc != SQLITE_DONE) return fail("writing a value", rc, message);
        }
        rc = run(commit.get(), message);
        if (rc != SQLITE_DONE) return fail("COMMIT", rc, message);
        pending.clear();
        lastError.clear();
        brief.clear();
        failing = false;
        return true;
    }
};

SqlitePrefStore::SqlitePrefStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqlitePrefStore::~SqlitePrefStore() = default;

SqlitePrefStore::OpenResult SqlitePrefStore::open(const std::string& path) {
    return open(path, Options{});
}

SqlitePrefStore::OpenResult SqlitePrefStore::open(const std::string& path, const Options& options) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->options = options;
    OpenResult result;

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

        if (options.refuseForeignFiles && foreignFile(path)) {
            result.reason = "it is not an SQLite database; it was left untouched";
            impl->fallbackBrief = "the preference file is not a database";
            impl->fallbackDetail = "preferences file " + shown + " is not an SQLite database";
            return finish(OpenStatus::RefusedForeign,
                          "duohop: preferences file " + shown +
                              " is not an SQLite database; it was left untouched (name another "
                              "file, or move this one away)");
        }

        Attempt first;
        attemptOpen(path, options, first);
        if (first.problem == Problem::None) {
            impl->adopt(first);
            return finish(OpenStatus::Ok, {});
        }
        if (first.problem == Problem::Unusable) {
            impl->values = std::move(first.values);
            return inMemory(first.reason, first.brief);
        }

        std::string moveWhy;
        std::string moved = moveAside(path, moveWhy);
        if (moved.empty()) {
            return inMemory("not a usable database (" + first.reason + "), " + moveWhy,
                            "the file is damaged");
        }
        result.movedTo = moved;
        Attempt second;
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
        impl->path = path;
        impl->options = options;
        return inMemory(e.what(), "the file cannot be used");
    }
}

int SqlitePrefStore::getInt(const std::string& key, int defaultValue) const {
    auto it = impl_->values.find(key);
    return it == impl_->values.end() ? defaultValue : it->second;
}

void SqlitePrefStore::setInt(const std::string& key, int value) {
    impl_->values[key] = value;
    impl_->pending[key] = value;
}

void SqlitePrefStore::flush() {
    impl_->flush();
}
bool SqlitePrefStore::tryFlush() {
    return impl_->flush();
}
std::map<std::string, int> SqlitePrefStore::all() const {
    return impl_->values;
}
std::map<std::string, int> SqlitePrefStore::pending() const {
    return impl_->pending;
}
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
