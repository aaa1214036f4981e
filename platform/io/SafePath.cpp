/*
 * Decides by file type whether a path may be used, then reads files and makes folders under those
 * rules. entryAt looks at the path itself with lstat and serves checkOwnFile and makeOwnFolders,
 * while checkReadableFile uses stat and so judges what a link leads to. readRegularFile runs one
 * of the two checks, opens the file, and checks the opened descriptor again before it reads.
 * Failures come back as false with the reason in `why`.
 */
#include "platform/io/SafePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/io/PrintableText.h"

namespace engine {

namespace {

// The phrases carry their article because callers put them straight after "it is" or "is".
const char* wordsFor(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "not a regular file";
}

EntryKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::Regular;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

std::string notRegular(const char* words) {
    return std::string("it is ") + words + ", not a regular file";
}

}  // namespace

EntryKind entryAt(const std::string& path, std::string* words, int* err) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // errno is copied at once, since later library calls may change it.
        const int e = errno;
        if (err) *err = e;
        if (words) *words = e == ENOENT ? "nothing" : std::strerror(e);
        return e == ENOENT ? EntryKind::Missing : EntryKind::Unreachable;
    }
    if (words) *words = wordsFor(st.st_mode);
    return kindOf(st.st_mode);
}

// A missing entry passes, because the file may be about to be created; a caller that needs it to
// exist learns that from its own open.
bool checkOwnFile(const std::string& path, std::string& why) {
    std::string words;
    int err = 0;
    switch (entryAt(path, &words, &err)) {
        case EntryKind::Missing:
        case EntryKind::Regular:
            return true;
        case EntryKind::Link:
            why = "it is a symbolic link; the game follows none at its own files";
            return false;
        case EntryKind::Unreachable:
            // ENOTDIR: a part of the path is a file, so nothing can be at the path.
            if (err == ENOTDIR) return true;
            why = words;
            return false;
        // Folders and the special kinds end here, with the words entryAt filled in.
        default:
            why = notRegular(words.c_str());
            return false;
    }
}

bool checkReadableFile(const std::string& path, std::string& why, bool* missing) {
    if (missing) *missing = false;
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as missing, with "no such file" as
    // the reason.
    if (::stat(path.c_str(), &st) != 0) {
        const int e = errno;
        // ENOTDIR: a part of the path is a file, so no file can be there either.
        if (missing) *missing = e == ENOENT || e == ENOTDIR;
        why = e == ENOENT ? "no such file" : std::strerror(e);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = notRegular(wordsFor(st.st_mode));
        return false;
    }
    return true;
}

bool readRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& why,
                     bool followLink, bool* missing) {
    if (missing) *missing = false;
    bytes.clear();
    // Looked at first, so a device is never opened at all.
    if (followLink ? !checkReadableFile(path, why, missing) : !checkOwnFile(path, why))
        return false;
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int e = errno;
        // With followLink false this is where a missing file is reported, since checkOwnFile lets
        // it through.
        if (missing) *missing = e == ENOENT || e == ENOTDIR;
        // O_NOFOLLOW makes open fail with ELOOP if a link took the file's place after the check.
        why = e == ELOOP && !followLink
                  ? "it is a symbolic link; the game follows none at its own files"
                  : std::strerror(e);
        return false;
    }
    struct stat st {};
    // fstat asks the descriptor, not the path, so the answer is about the very file read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = notRegular(wordsFor(st.st_mode));
        ::close(fd);
        return false;
    }
    // Comes before the resize, so maxBytes also bounds the memory taken.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        why = "the file is larger than " + std::to_string(maxBytes) + " bytes";
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // read may return fewer bytes than asked, so it is repeated from `got`. A file that shrank
    // since fstat ends the loop early and is refused below; bytes added after fstat are not read.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    const int e = errno;
    ::close(fd);
    if (got != bytes.size()) {
        why = got < bytes.size() && e ? std::strerror(e) : "the file changed while it was read";
        // Drops the partial content, so a failed read leaves no bytes behind.
        bytes.clear();
        return false;
    }
    return true;
}

bool makeOwnFolders(const std::string& folder, int ownParts, std::string& why) {
    namespace fs = std::filesystem;
    std::vector<fs::path> parts;
    fs::path p = fs::path(folder).lexically_normal();
    // Without this the empty name after the slash would use up one of ownParts: "a/b/" would yield
    // "a/b/" and "a/b" instead of "a/b" and "a".
    if (!p.empty() && !p.has_filename()) p = p.parent_path();  // a trailing slash
    // Collects the deepest folder first: "/home/u/.cache/x/y" with ownParts 2 gives ".../x/y",
    // then ".../x", and leaves p at "/home/u/.cache". The loop stops at the root, which has no
    // relative part.
    for (int i = 0; i < ownParts && p.has_relative_path(); ++i) {
        parts.push_back(p);
        p = p.parent_path();
    }
    // The user's part: made if missing, links followed.
    std::error_code ec;
    // p is empty when a relative folder consists of own parts alone, and then nothing lies above
    // to make.
    if (!p.empty() && !fs::is_directory(p, ec)) {
        fs::create_directories(p, ec);
        if (ec) {
            why = "cannot make the folder " + printable(p.string()) + ": " + ec.message();
            return false;
        }
    }
    // Walks the list backwards, parents first, because mkdir makes one level at a time.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        const std::string own = it->string();
        // mkdir does not follow a link at the last name; it fails with EEXIST even when the link
        // dangles, which leads to the look below.
        if (::mkdir(own.c_str(), 0777) == 0) continue;
        if (errno != EEXIST) {
            why = "cannot make the folder " + printable(own) + ": " + std::strerror(errno);
            return false;
        }
        std::string words;
        // An existing entry is accepted only if it is itself a folder; a link to a folder comes
        // back as Link and is refused.
        const EntryKind kind = entryAt(own, &words);
        if (kind == EntryKind::Folder) continue;
        why = printable(own) + " is " + words +
              (kind == EntryKind::Link ? "; the game follows none at its own folders"
                                       : ", not a folder");
        return false;
    }
    return true;
}

}  // namespace engine
