#pragma once
/// Where the game keeps what it can rebuild (XDG base directory rules, no SDL).

#include <string>

namespace engine {

/// `$XDG_CACHE_HOME/duohop` when XDG_CACHE_HOME is set to an absolute path, else
/// `$HOME/.cache/duohop`; empty when neither variable is usable (nothing is then kept).
std::string defaultCacheFolder();

}  // namespace engine
