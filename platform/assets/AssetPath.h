#pragma once
/// Where the generated assets are when --assets is not given. An installed game keeps them
/// beside itself (`<prefix>/bin/duohop` reads `<prefix>/share/duohop/assets`), a build keeps
/// them in its own folder (`build/release/duohop` reads `build/release/assets`); both are
/// found from the executable's own location, so neither needs the build folder to stay put.

#include <string>

namespace engine {

/// The folder of the running executable (from /proc/self/exe), empty when unknown.
std::string executableDir();

/// The first existing folder of `exeDir`/`installedRelative` and `exeDir`/assets; else
/// `fallback` (the build's compiled-in folder). `installedRelative` is the install layout's
/// path from the executable's folder to the assets, e.g. "../share/duohop/assets".
std::string defaultAssetsDir(const std::string& exeDir, const std::string& installedRelative,
                             const std::string& fallback);

}  // namespace engine
