/*
 * Builds per-user folder paths from environment variables alone, without checking or creating
 * anything on disk.
 */
#include "platform/io/XdgFolders.h"

#include <cstdlib>

namespace engine {

std::string xdgFolder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/" + underHome;
    return {};
}

std::string defaultCacheFolder() {
    const std::string base = xdgFolder("XDG_CACHE_HOME", ".cache");
    // An empty base stays empty; appending would name "/duohop" at the file system root.
    return base.empty() ? base : base + "/duohop";
}

}  // namespace engine
