#pragma once
/// What both drivers check around a run so that it writes only what it was asked to and never
/// loses progress quietly: the files it will write, checked before it starts, and the last
/// save, retried before it exits.

#include <iosfwd>
#include <string>

namespace engine {

struct Options;
struct Script;
class PrefStore;

/// Checks every file the run will write (--dump, --screenshot, the script's `dump` lines)
/// with `checkReplaceableTarget`, so a device, FIFO, folder or link stops the run before it
/// starts. False with `error` set (one line, no program name).
bool checkOutputTargets(const Options& options, const Script& script, std::string& error);

/// The save before exit: flushes `prefs` once more. True when everything is stored (or the
/// store never had a file: the player was told so at start). Otherwise writes one line with
/// the reason on `err` and returns false, and the run's status should say it failed.
bool saveBeforeExit(PrefStore& prefs, std::ostream& err);

}  // namespace engine
