#pragma once
/// The Android forms of the platform's services, on the process's JNI bridge, for the Android
/// entry point (which includes no JNI header). Calls made before the activity has handed
/// itself over fail with a log line, like any refused Android call.

#include <memory>

#include "platform/services/MainThreadQueue.h"
#include "platform/services/Services.h"

namespace engine::jni {

std::unique_ptr<Device> makeAndroidDevice();
/// Its answers are posted to `mainThread`, which the engine drains every frame.
std::unique_ptr<GamesServices> makeAndroidGamesServices(
    std::shared_ptr<MainThreadQueue> mainThread);
/// Sends what the game writes to stdout and stderr to the system log (Android drops both).
void sendStdioToSystemLog();

}  // namespace engine::jni
