#pragma once
/// What the windowed driver keeps while it runs (its live play and its replay viewing share
/// it); private to the driver's files.

#include <cstdint>
#include <memory>
#include <optional>

#include <SDL.h>

#include "platform/app/QualitySwitch.h"
#include "platform/app/Script.h"
#include "platform/app/sdl/SdlPlatform.h"
#include "platform/app/sdl/SdlWindowedDriver.h"

namespace engine {

struct SdlWindowedDriver::State {
    SdlPlatform sdl;  // first in, last out: the window outlives everything drawn in it
    std::unique_ptr<QualitySwitch> quality;
    std::unique_ptr<ScriptPlayer> script;  // refers to the start-up: goes before it
    bool background = false;               // the app is behind others: nothing drawn, nothing heard
    bool focused = true, minimized = false;
    std::optional<int> exit;  // the status a lifecycle event ended the run with
    // Timing of live play.
    Uint64 last = 0;
    double wallElapsed = 0.0;
    double owedSeconds = 0.0;  // measured time not yet stepped (under a millisecond)

    Engine& engine() { return sdl.engine(); }
};

}  // namespace engine
