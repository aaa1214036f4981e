#pragma once
/// The device on Android: links open through an ACTION_VIEW intent, "move to the background"
/// moves the activity's task to the back, as the back-key rule asks, a buzz goes to the
/// vibrator service, a shared text to the system's share sheet, a toast is Android's own short
/// toast and the plug-in call starts the plug-in's activity. A refused call is logged by the
/// bridge; the game never waits for an outcome.
///
/// This header names no JNI type.

#include <algorithm>
#include <string>

#include "platform/services/Services.h"
#include "platform/services/jni/AndroidActivity.h"

namespace engine::jni {

class AndroidDevice final : public Device {
public:
    explicit AndroidDevice(Bridge& bridge) : activity_(bridge) {}
    bool opensStoreLinks() const override { return true; }

    void moveTaskToBack() override { activity_.moveTaskToBack(); }
    /// After one refused buzz (no vibrator service, no permission) the device stays still
    /// rather than log every hop.
    void vibrate(float strength, double seconds) override {
        if (strength <= 0.0f || seconds <= 0.0 || !vibrates_) return;
        vibrates_ = activity_.vibrate(std::min(strength, 1.0f), std::min(seconds, 2.0));
    }
    ShareResult shareText(const std::string& text) override {
        return activity_.shareText(text) ? ShareResult::Sheet : ShareResult::Failed;
    }

    void showToast(const std::string& text) override { activity_.makeToast(text); }
    void launchPluginActivity(const std::string& launcherClass,
                              const std::string& activityClass) override {
        activity_.launchActivity(launcherClass, activityClass);
    }

protected:
    /// The scheme was checked by `Device::openUrl`.
    void openCheckedUrl(const std::string& url) override { activity_.openUrl(url); }

private:
    AndroidActivity activity_;
    bool vibrates_ = true;
};

}  // namespace engine::jni
