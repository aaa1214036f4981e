#pragma once
/// The per-user folders of the XDG base directory rules (no SDL).

#include <string>

namespace engine {

/// `$variable` when it is set to an absolute path (the rules ignore a relative one), else
/// `$HOME/underHome`; empty when neither is usable.
std::string xdgFolder(const char* variable, const char* underHome);

/// Where the game keeps what it can rebuild: `$XDG_CACHE_HOME/duohop`, else
/// `~/.cache/duohop`; empty when neither is usable (nothing is then kept).
std::string defaultCacheFolder();

}  // namespace engine
