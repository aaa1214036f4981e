#include "platform/io/sqlite/SqliteFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/io/AtomicFile.h"
#include "platform/io/PrintableText.h"

namespace fs = std::filesystem;

namespace engine::sqlitefile {

namespace {}  // namespace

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

}  // namespace engine::sqlitefile
