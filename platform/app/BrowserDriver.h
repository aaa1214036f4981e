#pragma once
/// The browser driver (emscripten): the game on the page's WebGL 2 canvas through SDL2, one
/// frame per animation frame of the browser, sound through SDL's audio device once the first tap or
/// key has unlocked the page's audio. The same input mapping as the window (mouse, several
/// fingers, F/J/arrows, Escape as back). A hidden tab or a page being closed is the app going
/// to the background: a run in progress pauses, sound stops and the progress is saved at
/// once; the tab shown again brings the sound back on the pause screen. The preference file
/// is /persist/duohop/prefs.db (the games client's score file beside it), in a folder the
/// page keeps in IndexedDB and writes back after every frame that changed it
/// (platform/app/web/preload.js). The browser's back is the back key; a lost WebGL context is
/// asked back and the renderer made anew once it is; every run is recorded as in the window and
/// handed to the page on request (platform/app/web/page_services.js). Implemented in
/// platform/app/sdl/SdlBrowserDriver.cpp and built only for the browser (emscripten).

#include "platform/app/GameHooks.h"
#include "platform/app/Options.h"

namespace engine {

/// Starts the game and returns at once: the browser then calls the frame loop for the life of
/// the page. Returns kExitOk once the game runs, or the exit status of the start-up that failed
/// (with the reason on stderr, which the page shows).
int runInBrowser(const Options& options, const GameHooks& hooks);

}  // namespace engine
