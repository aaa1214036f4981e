#include "platform/services/sdl/SdlDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__linux__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <SDL.h>

#include "platform/io/PrintableText.h"

#if defined(__EMSCRIPTEN__)
// The page's services (platform/app/web/page_services.js).
extern "C" int duohop_page_share(const char* text);
extern "C" int duohop_page_leave();
#endif

namespace engine {

SdlDevice::SdlDevice(SDL_Window* window) : window_(window) {}

// Devices are closed before the subsystems that own them are shut down, and only subsystems that
// started here are quit.
SdlDevice::~SdlDevice() {
    if (haptic_) SDL_HapticClose(haptic_);
    if (controller_) SDL_GameControllerClose(controller_);
    if (hapticSubsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    if (controllerSubsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlDevice::findMotor() {
    if (searched_) return;
    searched_ = true;
    // No motor is the common case on a desktop: it is not an error, and nothing is printed.
    hapticSubsystem_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    for (int i = 0; hapticSubsystem_ && !haptic_ && i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
            haptic_ = h;
        else if (h)
            SDL_HapticClose(h);
    }
    if (haptic_) return;
    controllerSubsystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    for (int i = 0; controllerSubsystem_ && !controller_ && i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (c && SDL_GameControllerHasRumble(c) == SDL_TRUE)
            controller_ = c;
        else if (c)
            SDL_GameControllerClose(c);
    }
}

#if defined(__linux__) && !defined(__ANDROID__)
// The desktop's opener (xdg-open) talks on its own stdout and stderr, a dozen lines on a
// machine without a browser. It runs with both on /dev/null, in a process of its own that
// the game does not wait for; that process says in one line when the opener failed. Only
// async-signal-safe calls after the fork: the audio thread may hold a lock.
void SdlDevice::systemOpenUrl(const std::string& url) {
    const std::string failed = "duohop: warning: cannot open " + inQuotes(url) +
                               ": xdg-open failed (is a web browser installed?)\n";
    const pid_t first = fork();
    if (first < 0) {
        std::fprintf(stderr, "duohop: warning: cannot open %s: %s\n", inQuotes(url).c_str(),
                     std::strerror(errno));
        return;
    }
    if (first == 0) {
        if (fork() != 0) _exit(0);  // the game reaps this one at once; the next is init's
        const pid_t opener = fork();
        if (opener == 0) {
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, STDIN_FILENO);
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        const bool ok = opener > 0 && waitpid(opener, &status, 0) == opener && WIFEXITED(status) &&
                        WEXITSTATUS(status) == 0;
        if (!ok) (void)!write(STDERR_FILENO, failed.data(), failed.size());
        _exit(0);
    }
    int status = 0;
    waitpid(first, &status, 0);
}
#else
void SdlDevice::systemOpenUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0)
        std::fprintf(stderr, "duohop: warning: cannot open %s: %s\n", inQuotes(url).c_str(),
                     SDL_GetError());
}
#endif

void SdlDevice::systemMoveToBack() {
#if defined(__EMSCRIPTEN__)
    // A page cannot hide its browser (no window to minimise); after a back from the history it
    // leaves, as an app does.
    (void)window_;
    duohop_page_leave();
#else
    if (window_) SDL_MinimizeWindow(window_);
#endif
}

void SdlDevice::vibrate(float strength, double seconds) {
    const float s = std::clamp(strength, 0.0f, 1.0f);
    // Rounds to the nearest millisecond and caps a buzz at 2000 ms. A request of 0.0004 s becomes
    // 0 ms and returns below without starting the motor search.
    const Uint32 ms = static_cast<Uint32>(std::clamp(seconds, 0.0, 2.0) * 1000.0 + 0.5);
    if (s <= 0.0f || ms == 0) return;
    findMotor();
    if (haptic_) {
        SDL_HapticRumblePlay(haptic_, s, ms);
    } else if (controller_) {
        // The low-frequency motor carries the weight of a fall, the high one the tick of a hop.
        const Uint16 low = static_cast<Uint16>(s * s * 0xffff),
                     high = static_cast<Uint16>(s * 0xffff);
        // Squaring makes the low motor fade faster than the high one: strength 0.5 gives low 16383
        // and high 32767.
        SDL_GameControllerRumble(controller_, low, high, ms);
    }
}

ShareResult SdlDevice::shareText(const std::string& text) {
#if defined(__EMSCRIPTEN__)
    // The Web Share API where the browser has one, else the page's clipboard.
    switch (duohop_page_share(text.c_str())) {
        case 1:
            return ShareResult::Sheet;
        case 2:
            return ShareResult::Clipboard;
        default:
            return ShareResult::Failed;
    }
#else
    if (SDL_SetClipboardText(text.c_str()) == 0) return ShareResult::Clipboard;
    std::fprintf(stderr, "duohop: warning: cannot put the score on the clipboard: %s\n",
                 SDL_GetError());
    return ShareResult::Failed;
#endif
}

}  // namespace engine
