#pragma once
/// The device on Android: links open through an ACTION_VIEW intent and "move to the
/// background" moves the activity's task to the back, as the back-key rule asks. The toast,
/// the plug-in's activity and the share sheet are here for the device interface to offer.
/// A refused call is logged by the bridge; the game never waits for an outcome.
///
/// This header names no JNI type.

#include <string>

#include "platform/services/Services.h"
#include "platform/services/jni/AndroidActivity.h"

namespace engine::jni {

class AndroidDevice final : public Device {
public:
    explicit AndroidDevice(Bridge& bridge) : activity_(bridge) {}

    void openUrl(const std::string& url) override { activity_.openUrl(url); }
    void moveTaskToBack() override { activity_.moveTaskToBack(); }

    void showToast(const std::string& text) { activity_.makeToast(text); }
    void launchPluginActivity(const std::string& launcherClass, const std::string& activityClass) {
        activity_.launchActivity(launcherClass, activityClass);
    }
    void shareText(const std::string& text, const std::string& chooserTitle) {
        activity_.shareText(text, chooserTitle);
    }

private:
    AndroidActivity activity_;
};

}  // namespace engine::jni
