#pragma once
/// The preference file in the platform's per-user folder, as SDL names it: on Linux
/// `$XDG_DATA_HOME/duohop/prefs.db` (else `~/.local/share/duohop/prefs.db`), on Android the
/// app's internal storage. SDL creates the folder. A set but empty or relative XDG_DATA_HOME
/// is ignored, as the XDG rules say (SDL itself would use it).

#include <string>

namespace engine {

/// Empty with `error` set when the platform has no such folder (the caller then keeps
/// preferences in memory).
std::string sdlPrefPath(std::string& error);

}  // namespace engine
