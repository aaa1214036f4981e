#pragma once
/// The desktop device: links open in the system browser, and "move to the background"
/// minimises the game's window.

#include <string>

#include "platform/services/Services.h"

struct SDL_Window;

namespace engine {

class SdlDevice final : public Device {
public:
    explicit SdlDevice(SDL_Window* window) : window_(window) {}
    void openUrl(const std::string& url) override;
    void moveTaskToBack() override;

private:
    SDL_Window* window_;
};

}  // namespace engine
