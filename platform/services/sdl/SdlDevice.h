#pragma once
/// The device through SDL: links open in the system browser, "move to the background"
/// minimises the window, toasts show in the game, a shared text goes on the clipboard, and buzzes
/// go to the first motor SDL finds: a haptic device with rumble (a phone's vibrator under SDL's
/// Android backend) or a game controller that rumbles. Without one, buzzes do nothing and nothing
/// is said. In the browser a shared text goes to the Web Share API or the page's clipboard, and
/// "move to the background" leaves the page when the back came from the browser's history.

#include <string>

#include "platform/services/Services.h"

struct SDL_Window;
struct _SDL_Haptic;
struct _SDL_GameController;

namespace engine {

class SdlDevice final : public DesktopDevice {
public:
    explicit SdlDevice(SDL_Window* window);
    ~SdlDevice() override;
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    void vibrate(float strength, double seconds) override;
    ShareResult shareText(const std::string& text) override;

    /// Looks for the motor, once. Starting SDL's haptic and game controller subsystems takes
    /// milliseconds, so the driver calls this after the first frame is shown rather than
    /// before; a buzz asked for earlier looks first.
    void findMotor();
    /// Whether a motor was found to buzz (false until findMotor).
    bool canVibrate() const { return haptic_ != nullptr || controller_ != nullptr; }

protected:
    void systemOpenUrl(const std::string& url) override;
    void systemMoveToBack() override;

private:
    SDL_Window* window_;
    bool searched_ = false;
    _SDL_Haptic* haptic_ = nullptr;
    _SDL_GameController* controller_ = nullptr;
    bool hapticSubsystem_ = false, controllerSubsystem_ = false;
};

}  // namespace engine
