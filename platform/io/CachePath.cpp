#include "platform/io/CachePath.h"

#include <cstdlib>

namespace engine {

std::string defaultCacheFolder() {
    // XDG base directories must be absolute; a relative value is ignored.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/duohop";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.cache/duohop";
    return {};
}

}  // namespace engine
