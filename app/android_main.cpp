// Android entry point. SDL's Java glue loads libmain.so and calls SDL_main on SDL's own thread
// after the activity has handed itself to the JNI bridge; returning ends the activity. The
// game runs through the windowed driver's one start-up with Android's device and games
// service. No SDL or JNI header here: SDL finds SDL_main by name.
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/GameHooksFactory.h"
#include "platform/app/Options.h"
#include "platform/app/sdl/SdlWindowedDriver.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/jni/AndroidServices.h"

namespace {

/// The font packed as an APK asset (SDL reads relative paths from the APK's assets).
constexpr const char* kApkFont = "fonts/DejaVuSans-Bold.ttf";

}  // namespace

extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char* argv[]) {
    engine::jni::sendStdioToSystemLog();
    engine::Options defaults;
    defaults.fullscreen = true;  // SDL makes a full-screen window immersive
    defaults.fontPath = kApkFont;
    // argv[0] is SDL's; the rest comes from the activity's getArguments() (none by default).
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const engine::OptionsResult parsed = engine::parseOptions(args, defaults);
    if (!parsed.ok) {
        std::cerr << "duohop: " << parsed.error << '\n';
        return engine::kExitUsage;
    }
    try {
        const engine::GameHooks hooks = game::makeGameHooks();
        engine::WindowExtras extras;
        extras.platformParts = [](engine::DriverParts& parts) {
            parts.mainThread = std::make_shared<engine::MainThreadQueue>();
            parts.device = engine::jni::makeAndroidDevice();
            parts.games = engine::jni::makeAndroidGamesServices(parts.mainThread);
        };
        engine::SdlWindowedDriver driver(parsed.options, hooks, std::move(extras));
        return driver.run();
    } catch (const std::exception& e) {
        std::cerr << "duohop: " << e.what() << '\n';
        return engine::kExitRunFailed;
    }
}
