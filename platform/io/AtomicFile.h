#pragma once
/// Output files that only ever replace what they were asked to replace. A dump or a
/// screenshot is written to a fresh temporary file in the target's own folder (an
/// unpredictable name, created exclusively, never through a symbolic link), synced, renamed
/// onto the target and the folder synced, so a reader sees the old file or the whole new one.
///
/// A target that exists must be a regular file the caller may write. Anything else is
/// refused, and nothing is written:
/// - a device, FIFO, socket or folder: replacing its entry would destroy it (a dump "to"
///   /dev/null run as root used to turn the device node into a file);
/// - a symbolic link, dangling or not: following it writes somewhere other than the named
///   path (a link planted at the expected name in a shared folder would aim the write at any
///   file the user can write), and replacing it silently drops the user's link; refusing is
///   the only choice that writes exactly what was named;
/// - a read-only file: a plain write would fail too, and a rename would get around that; a
///   file with no write permission for anyone is refused even for root, who could write it.
///
/// Errors are one line naming the path (escaped for printing), with no program name.

#include <string>
#include <string_view>

namespace engine {

/// Checks now what `writeFileAtomically` checks again just before its rename: the folder of
/// `path` exists and is writable, and whatever is at `path` may be replaced. Call it before a
/// run starts so a bad target stops the run before any play. False with `error` set.
bool checkReplaceableTarget(const std::string& path, std::string& error);

/// Writes `bytes` to `path` as described above. A replaced file keeps its permission bits; a
/// new one gets 0666 less the umask, as any new file. False with `error` set (the target is
/// then untouched and no temporary file is left behind).
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

/// `writeFileAtomically` for an entry of the game's own cache: whatever is at `path` (a link,
/// a FIFO, a damaged file) is replaced as an entry by the rename, never opened or followed;
/// only a folder there is refused.
bool replaceOwnFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

/// Renames `from` to `to` only if nothing exists at `to` (no file, no link, not even a
/// dangling one), then syncs the folder. False with `error` set, and errno-like `exists`
/// true when `to` was taken. Both names must be in the same folder.
bool renameNoReplace(const std::string& from, const std::string& to, std::string& error,
                     bool* exists = nullptr);

}  // namespace engine
