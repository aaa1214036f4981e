#include "platform/io/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/io/PrintableText.h"

namespace engine {

namespace {

/// Temporary names tried before giving up; a clash needs 72 random bits to repeat.
constexpr int kNameAttempts = 32;
/// Bytes of the target's name kept in the temporary name, so that ".", the random part and
/// ".tmp" still fit in a file name (255 bytes) whatever the target's own length.
constexpr size_t kTempBaseBytes = 200;

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string cannot(const std::string& path, const std::string& why) {
    return "cannot write " + printable(path) + ": " + why;
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

/// What is at `path` may be replaced: nothing, or a regular file this user may write.
/// `mode` gets the permission bits of an existing file (0 when there is none).
bool replaceable(const std::string& path, std::string& error, mode_t* mode) {
    if (mode) *mode = 0;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        error = cannot(path, std::strerror(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        error = cannot(path, "it is a symbolic link; name the file itself");
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = cannot(path, std::string("it is ") + kindOf(st.st_mode) +
                                 ", not a regular file; it was left untouched");
        return false;
    }
    // Root may write any file, but a file nobody may write was made read-only on purpose.
    if ((st.st_mode & 0222) == 0) {
        error = cannot(path, "the file is read-only");
        return false;
    }
    if (::access(path.c_str(), W_OK) != 0) {
        error = cannot(path, errno == EACCES || errno == EROFS ? "the file is read-only"
                                                               : std::strerror(errno));
        return false;
    }
    if (mode) *mode = st.st_mode & 07777;
    return true;
}

bool checkFolder(const std::string& path, std::string& error) {
    const std::string folder = folderOf(path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        error = cannot(path, errno == ENOENT
                                 ? "the folder " + printable(folder) + " does not exist"
                                 : "the folder " + printable(folder) + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = cannot(path, printable(folder) + " is not a folder");
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = cannot(path, "the folder " + printable(folder) + " is not writable");
        return false;
    }
    return true;
}

std::string randomSuffix() {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
    unsigned char bytes[12];
    size_t got = 0;
#ifdef __EMSCRIPTEN__
    // The browser's C library has no getrandom; its file system is the page's alone, so the
    // fallback below with O_EXCL is enough there.
    got = 0;
#else
    while (got < sizeof bytes) {
#ifdef __EMSCRIPTEN__
        // Emscripten's C library has no getrandom; its getentropy reads the host's generator.
        const ssize_t n = ::getentropy(bytes + got, sizeof bytes - got) == 0
                              ? static_cast<ssize_t>(sizeof bytes - got)
                              : -1;
#else
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
#endif
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
#endif
    // Without the kernel's generator (never seen on Linux), O_EXCL still keeps it safe.
    if (got < sizeof bytes) {
        static unsigned calls = 0;  // each try gets another name
        ++calls;
        for (size_t i = got; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(::getpid() * 31 + i * 7 + calls * (i + 1) * 13);
    }
    std::string s;
    for (unsigned char b : bytes) s += kAlphabet[b & 63];
    return s;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

/// Makes a rename or a new entry in `folder` durable. Some file systems cannot sync a folder
/// (EINVAL); the entry is as durable as they make it.
bool syncFolder(const std::string& folder, int& err) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    err = errno;
    ::close(fd);
    return ok;
}

}  // namespace

bool checkReplaceableTarget(const std::string& path, std::string& error) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        error = "the output path is empty or contains a NUL byte";
        return false;
    }
    if (path.back() == '/') {
        error = cannot(path, "the path names a folder");
        return false;
    }
    return checkFolder(path, error) && replaceable(path, error, nullptr);
}

namespace {

/// A cache entry of the game's own: whatever is there (a link, a FIFO) is replaced as an
/// entry, never opened or followed. A folder cannot be renamed over and is left alone.
bool ownEntryReplaceable(const std::string& path, std::string& error, mode_t* mode) {
    if (mode) *mode = 0;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        error = cannot(path, std::strerror(errno));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = cannot(path, "it is a folder; it was left untouched");
        return false;
    }
    if (S_ISREG(st.st_mode) && mode) *mode = st.st_mode & 07777;
    return true;
}

bool writeAtomically(const std::string& path, std::string_view bytes, std::string& error,
                     bool ownEntry) {
    if (ownEntry) {
        if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos) {
            error = "the cache path is empty or names a folder";
            return false;
        }
        if (!checkFolder(path, error) || !ownEntryReplaceable(path, error, nullptr)) return false;
    } else if (!checkReplaceableTarget(path, error)) {
        return false;
    }
    const std::string folder = folderOf(path);
    const std::string prefix =
        (folder == "/" ? "/" : folder + "/") + "." + baseOf(path).substr(0, kTempBaseBytes) + ".";

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temp = prefix + randomSuffix() + ".tmp";
        // O_EXCL with O_CREAT fails on any existing name, a symbolic link included.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = cannot(path,
                           std::string("cannot create a temporary file: ") + std::strerror(errno));
            return false;
        }
    }
    if (fd < 0) {
        error = cannot(path, "no free temporary name in its folder");
        return false;
    }

    auto abandon = [&](const std::string& why) {
        ::close(fd);
        ::unlink(temp.c_str());
        error = cannot(path, why);
        return false;
    };
    if (!writeAll(fd, bytes)) return abandon(std::strerror(errno));
    if (::fsync(fd) != 0) return abandon(std::string("cannot sync: ") + std::strerror(errno));

    // Checked again now: the target may have changed since the run started.
    mode_t mode = 0;
    if (ownEntry ? !ownEntryReplaceable(path, error, &mode) : !replaceable(path, error, &mode)) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    if (mode != 0) ::fchmod(fd, mode);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        error = cannot(path, std::strerror(err));
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        error = cannot(path, std::strerror(err));
        return false;
    }
    int err = 0;
    if (!syncFolder(folder, err)) {
        error = cannot(
            path, std::string("written, but its folder cannot be synced: ") + std::strerror(err));
        return false;
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    return writeAtomically(path, bytes, error, false);
}

bool replaceOwnFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    return writeAtomically(path, bytes, error, true);
}

bool renameNoReplace(const std::string& from, const std::string& to, std::string& error,
                     bool* exists) {
    if (exists) *exists = false;
#ifdef RENAME_NOREPLACE
    int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
#else
    errno = ENOSYS;  // the browser's C library has no renameat2
    int rc = -1;
#endif
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without RENAME_NOREPLACE: a hard link fails on any existing name too.
        rc = ::link(from.c_str(), to.c_str());
        if (rc == 0 && ::unlink(from.c_str()) != 0) {
            const int err = errno;
            ::unlink(to.c_str());
            errno = err;
            rc = -1;
        }
#ifdef __EMSCRIPTEN__
        // The browser's file system has no hard links, and no other process shares it: a
        // check for the name and then a rename cannot race anyone.
        if (rc != 0 && errno == EMLINK) {
            struct stat st {};
            if (::lstat(to.c_str(), &st) == 0) {
                errno = EEXIST;
            } else if (errno == ENOENT) {
                rc = ::rename(from.c_str(), to.c_str());
            }
        }
#endif
    }
    if (rc != 0) {
        if (exists) *exists = errno == EEXIST;
        error = std::strerror(errno);
        return false;
    }
    int err = 0;
    if (!syncFolder(folderOf(to), err)) {
        error = std::string("moved, but the folder cannot be synced: ") + std::strerror(err);
        return false;
    }
    return true;
}

}  // namespace engine
