#include "platform/services/sdl/SdlDevice.h"

#include <cstdio>

#include <SDL.h>

namespace engine {

void SdlDevice::openUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0)
        std::fprintf(stderr, "duohop: warning: cannot open %s: %s\n", url.c_str(), SDL_GetError());
}

void SdlDevice::moveTaskToBack() {
    if (window_) SDL_MinimizeWindow(window_);
}

}  // namespace engine
