#pragma once
/// Where the preference file lives by default (XDG base directory rules, no SDL).

#include <string>

namespace engine {

/// `$XDG_DATA_HOME/duohop/prefs.db` when XDG_DATA_HOME is set to an absolute path, else
/// `$HOME/.local/share/duohop/prefs.db`; empty when neither variable is usable (the caller
/// then keeps preferences in memory).
std::string defaultPrefPath();

}  // namespace engine
