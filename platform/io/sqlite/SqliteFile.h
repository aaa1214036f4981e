#pragma once
/// What every SQLite file of the game shares: statements that finalise themselves, errors in
/// a few words for the player, and the path checks, foreign-file test and move-aside of a
/// damaged file that make a database crash-safe to open. Used by the preference store and the
/// desktop games client's score file. Not thread-safe; the SQLite types stay in sqlite/.

#include <sqlite3.h>

#include <string>
#include <utility>

namespace engine::sqlitefile {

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

/// Corrupt for a file that is not (or no longer) a database, Unusable for anything else.
Problem classify(int rc);
/// SQLite's message for `rc` on `db` (or the generic text for the code), escaped and cut for
/// one line of a message.
std::string describe(sqlite3* db, int rc);
/// A few words for the player's notice ("disk full").
std::string briefOf(int rc);
bool isBusy(int rc);
/// Words for a failed system call on a database path.
std::string briefOfErrno(int err);
/// Runs a parameterless statement; the first row's first text column goes to `firstRow`.
int queryText(sqlite3* db, const char* sql, std::string* firstRow);
/// Whether the folder of `path` can take new files (the journal).
bool directoryWritable(const std::string& path);
/// Whether the file at `path` was made read-only: no write permission for anyone (even root,
/// who could write it anyway, leaves such a file alone), or none for this user.
bool readOnlyFile(const std::string& path);
/// Checks the path and makes its folder before SQLite sees it. False with `why` (full) and
/// `brief` (a few words) set.
bool preparePath(const std::string& path, std::string& why, std::string& brief);
/// True when `path` holds bytes that do not begin like an SQLite database (empty is not).
bool foreignFile(const std::string& path);
/// Whether `path` is a sound SQLite database that holds other tables and no `table`: another
/// program's. Read as an immutable file (no lock, no journal looked at or rolled back), so
/// the file and its journal stay exactly as they were. False for anything else (no file,
/// empty, unreadable, ours).
bool otherProgramsDatabase(const std::string& path, const char* table,
                           std::string* holds = nullptr);

/// Renames `path` and its journals to `<path>.corrupt-<UTC time>`, never replacing a name, and
/// syncs the folder. Returns the new name, or empty with `why` set.
std::string moveAside(const std::string& path, std::string& why);

}  // namespace engine::sqlitefile
