#pragma once
/// Start-up milestones for the start-up benchmark: when the environment names a descriptor
/// in DUOHOP_STARTUP_FD, each milestone is written to it as one line ("swap" after the first
/// frame is shown, "screenshot" once a screenshot file is written, and the steps on the way:
/// "start", "prefs", "sdl", "window", "renderer", "audio", "scene", "update", "render"), so a
/// parent process can time them. Without the variable nothing happens.

namespace engine {

void reportStartup(const char* milestone);

}  // namespace engine
