#pragma once
/// The one rule for every path the game opens, so that no entry planted at a path can hang
/// the game, redirect a write or be destroyed by it:
///
/// - A path that exists and is not a regular file (a FIFO, socket, device or folder) is
///   refused without being opened: opening a FIFO for reading blocks until a writer comes,
///   and a device may do anything on open.
/// - A file or folder the game creates itself (its preference and score files and their
///   journals, program cache entries, their folders) is refused when it is a symbolic link:
///   following it would read or write wherever the link points.
/// - Files the user names or installs for reading (assets, fonts) may be links; what they
///   lead to must still be a regular file.
///
/// Reads open with O_NONBLOCK and check the opened file before reading a byte, so an entry
/// swapped after the check cannot block either. Messages are a few words, without the path
/// (the caller names it, escaped).

#include <cstddef>
#include <string>

namespace engine {

/// What is at a path itself (a link at it is not followed).
enum class EntryKind { Missing, Regular, Folder, Link, Other, Unreachable };

/// The kind of entry at `path`; `words` (optional) gets "a FIFO (named pipe)", "a symbolic
/// link", ... and `err` the errno of a failed look-up (Unreachable).
EntryKind entryAt(const std::string& path, std::string* words = nullptr, int* err = nullptr);

/// A file the game creates or replaces: nothing at `path`, or a regular file that is not a
/// link. False with `why` set ("it is a FIFO (named pipe), not a regular file").
bool checkOwnFile(const std::string& path, std::string& why);

/// A file the game reads and the user may have linked: `path` leads to a regular file.
/// False with `why` set; `missing` (optional) tells a file that is not there.
bool checkReadableFile(const std::string& path, std::string& why, bool* missing = nullptr);

/// Reads all of a regular file of at most `maxBytes` without blocking on whatever is at the
/// path. `followLink` false refuses a link at `path` (a file the game made). False with `why`
/// set; `missing` (optional) tells a file that is not there.
bool readRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& why,
                     bool followLink, bool* missing = nullptr);

/// Makes `folder` and any missing parents. The last `ownParts` parts of it are the game's own
/// folders: each is made without following a link, and one that is a link or not a folder
/// refuses the whole folder. The parts above are the user's and may be links. False with
/// `why` set (naming the part, escaped).
bool makeOwnFolders(const std::string& folder, int ownParts, std::string& why);

}  // namespace engine
