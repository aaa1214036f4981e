#include "platform/io/sqlite/SqliteFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/io/AtomicFile.h"
#include "platform/io/PrintableText.h"
#include "platform/io/SafePath.h"

namespace fs = std::filesystem;

namespace engine::sqlitefile {

namespace {

/// What SQLite keeps beside a database: the rollback journal, the write-ahead log and its
/// index. SQLite opens them on its own, so each must be nothing or a regular file.
struct SideFile {
    const char* suffix;
    const char* words;
};
constexpr SideFile kSideFiles[] = {
    {"-journal", "journal"}, {"-wal", "write-ahead log"}, {"-shm", "shared-memory index"}};

}  // namespace

Problem classify(int rc) {
    int primary = rc & 0xff;
    return (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) ? Problem::Corrupt
                                                                   : Problem::Unusable;
}

std::string describe(sqlite3* db, int rc) {
    // SQLite's words may quote the file's own names and text: escaped and cut like input.
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return printable(text.empty() ? std::string(sqlite3_errstr(rc)) : text);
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

bool readOnlyFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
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
    // The file and its journals are looked at before SQLite opens anything: it would block
    // on a FIFO (the hot-journal check opens the journal) and follow a link wherever it led.
    std::string words;
    int err = 0;
    const EntryKind kind = entryAt(path, &words, &err);
    if (kind == EntryKind::Link) {
        why = "it is a symbolic link; name the file itself";
        brief = "the path is a symbolic link";
        return false;
    }
    if (kind == EntryKind::Folder || kind == EntryKind::Other) {
        why = kind == EntryKind::Folder ? "it is a folder, not a file"
                                        : "it is " + words + ", not a regular file";
        brief = "the path is not a regular file";
        return false;
    }
    for (const SideFile& f : kSideFiles) {
        const std::string side = path + f.suffix;
        if (std::string sideWhy; !checkOwnFile(side, sideWhy)) {
            why = "its " + std::string(f.words) + " " + printable(side) + ": " + sideWhy +
                  "; nothing was opened";
            brief = std::string("its ") + f.words + " is not a regular file";
            return false;
        }
    }
    if (kind == EntryKind::Regular) {
        // usable as it is
    } else if (kind == EntryKind::Unreachable && err != ENOENT) {
        errno = err;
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

/// `path` as an SQLite URI: every byte but the unreserved ones and '/' percent-encoded.
std::string uriOf(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

bool otherProgramsDatabase(const std::string& path, const char* table, std::string* holds) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    sqlite3* db = nullptr;
    const std::string uri = uriOf(path) + "?immutable=1";
    bool other = false;
    if (sqlite3_open_v2(uri.c_str(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW,
                        nullptr) == SQLITE_OK) {
        Stmt s;
        if (s.prepare(db, "SELECT name, type FROM sqlite_schema") == SQLITE_OK) {
            int objects = 0;
            bool ours = false;
            std::string first;
            int rc = SQLITE_OK;
            while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
                const unsigned char* name = sqlite3_column_text(s.get(), 0);
                const std::string n = name ? reinterpret_cast<const char*>(name) : "";
                if (sqlite3_stricmp(n.c_str(), table) == 0) ours = true;
                if (objects++ == 0) first = n;
            }
            other = rc == SQLITE_DONE && objects > 0 && !ours;
            if (other && holds) *holds = first;
        }
    }
    sqlite3_close_v2(db);
    return other;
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
