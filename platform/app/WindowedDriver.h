#pragma once
/// The windowed driver's entry point: an SDL2 window with an OpenGL ES context that plays
/// the game in real time. Implemented in platform/app/sdl/ and built only with the window
/// (DUOHOP_WINDOWED); this header names no SDL type.

#include "platform/app/GameHooks.h"
#include "platform/app/Options.h"

namespace engine {

/// Opens the window and plays until it is closed; returns the exit status (kExitOk, ...).
int runWindowed(const Options& options, const GameHooks& hooks);

}  // namespace engine
