/*
 * Finds the asset folder from the program's own location by following the /proc/self/exe link and
 * probing two places next to it.
 */
#include "platform/assets/AssetPath.h"

#include <filesystem>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

std::string executableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path().string();
}

std::string defaultAssetsDir(const std::string& exeDir, const std::string& installedRelative,
                             const std::string& fallback) {
    if (!exeDir.empty()) {
        for (const fs::path& candidate :
             {fs::path(exeDir) / installedRelative, fs::path(exeDir) / "assets"}) {
            std::error_code ec;
            // A candidate that is just "/" has an empty relative path and is skipped. Normalising
            // turns "/opt/bin/../share/x" into "/opt/share/x".
            if (!candidate.relative_path().empty() && fs::is_directory(candidate, ec))
                return candidate.lexically_normal().string();
        }
    }
    return fallback;
}

}  // namespace engine
