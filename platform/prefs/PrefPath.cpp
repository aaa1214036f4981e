#include "platform/prefs/PrefPath.h"

#include <cstdlib>

namespace engine {

std::string defaultPrefPath() {
    // XDG base directories must be absolute; a relative value is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/duohop/prefs.db";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/duohop/prefs.db";
    return {};
}

}  // namespace engine
