// Command line entry point: windowed by default, headless with --headless or --autoplay.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "game/scene/GameHooksFactory.h"
#include "platform/app/HeadlessDriver.h"
#include "platform/app/Options.h"
#include "platform/assets/AssetPath.h"
#ifdef DUOHOP_WITH_WINDOW
#include "platform/app/WindowedDriver.h"
#endif
#ifdef DUOHOP_WITH_BROWSER
#include "platform/app/BrowserDriver.h"
#endif

#ifndef DUOHOP_DEFAULT_ASSETS
// The build may define this macro and the two below; each value here applies only when it has not.
#define DUOHOP_DEFAULT_ASSETS ""
#endif
#ifndef DUOHOP_INSTALLED_ASSETS
#define DUOHOP_INSTALLED_ASSETS "../share/duohop/assets"
#endif
#ifndef DUOHOP_VERSION
#define DUOHOP_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    const std::string program = "duohop";
    engine::Options defaults;
    // Set before parsing, because parseOptions starts from these defaults and the usage text is
    // built from them too.
    defaults.assetsDir = engine::defaultAssetsDir(engine::executableDir(), DUOHOP_INSTALLED_ASSETS,
                                                  DUOHOP_DEFAULT_ASSETS);

    // Drops the program name only if there is one: argc 3 yields two arguments, argc 0 an empty
    // list.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const engine::OptionsResult parsed = engine::parseOptions(args, defaults);
    if (!parsed.ok) {
        std::cerr << program << ": " << parsed.error << '\n';
        std::cout << engine::usage(program, defaults);
        return engine::kExitUsage;
    }
    const engine::Options& options = parsed.options;
    // Tested before version, so giving both prints the usage; either one exits before any game
    // hooks are made.
    if (options.help) {
        std::cout << engine::usage(program, defaults);
        return engine::kExitOk;
    }
    if (options.version) {
        std::cout << program << " " << DUOHOP_VERSION << '\n';
        return engine::kExitOk;
    }

    try {
        engine::GameHooks hooks = game::makeGameHooks();
        hooks.version = DUOHOP_VERSION;
#ifdef DUOHOP_WITH_BROWSER
        // A browser build returns here whatever options.headless says.
        return engine::runInBrowser(options, hooks);
#endif
        // Comes before the window check so that headless runs work in builds with and without a
        // window.
        if (options.headless) return engine::runHeadless(options, hooks, std::cout, std::cerr);
#ifdef DUOHOP_WITH_WINDOW
        return engine::runWindowed(options, hooks);
#else
        // Reached when a windowless build is run without a headless option, and treated as a usage
        // error.
        std::cerr << program
                  << ": this build has no window (configured with DUOHOP_WINDOWED=OFF); "
                     "run with --headless\n";
        return engine::kExitUsage;
#endif
    } catch (const std::exception& e) {
        // Turns a std::exception from making the hooks or from a driver into a message and an exit
        // code.
        std::cerr << program << ": " << e.what() << '\n';
        return engine::kExitRunFailed;
    }
}
