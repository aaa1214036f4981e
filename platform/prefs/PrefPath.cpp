/*
 * Appends the preference file's relative path to the XDG data folder, passing emptiness through.
 */
#include "platform/prefs/PrefPath.h"

#include "platform/io/XdgFolders.h"

namespace engine {

std::string defaultPrefPath() {
    const std::string base = xdgFolder("XDG_DATA_HOME", ".local/share");
    return base.empty() ? base : base + "/duohop/prefs.db";
}

}  // namespace engine
