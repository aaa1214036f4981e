#include "platform/prefs/sdl/SdlPrefPath.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/prefs/PrefPath.h"

namespace engine {

std::string sdlPrefPath(std::string& error) {
#if defined(__linux__) && !defined(__ANDROID__)
    // SDL takes XDG_DATA_HOME as it stands: set but empty it would make "/duohop/", relative
    // a folder under the working one. The XDG rules ignore such a value; so do we.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] != '/') {
        std::string path = defaultPrefPath();
        if (path.empty()) error = "neither XDG_DATA_HOME nor HOME is usable";
        return path;
    }
#endif
    // No organisation: on Linux SDL then uses the same folder as the build without SDL.
    char* folder = SDL_GetPrefPath("", "duohop");
    if (!folder) {
        error = SDL_GetError();
        return {};
    }
    std::string path = std::string(folder) + "prefs.db";  // the folder ends with a separator
    SDL_free(folder);
    return path;
}

}  // namespace engine
