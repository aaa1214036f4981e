/*
 * Exercises the device services through a recording device, which notes requests so they can be
 * counted. One test covers which links are passed on, the other covers toasts, plugin launches and
 * going to the background.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/services/Services.h"

namespace engine {
namespace {

// The scheme decides, whatever its letter case: HTTPS opens, while plain http, text without a
// scheme and an empty string are refused.
TEST(Device, OnlyMarketAndHttpsLinksAreHandedToTheSystem) {
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"market://details?id=com.duohop.game", true},
        {"https://play.example/store/apps/details?id=x", true},
        {"HTTPS://example.org", true},
        {"http://example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://x#Intent;end", false},
        {"no scheme at all", false},
        {"", false},
    };
    for (const Case& c : cases) {
        RecordingDevice device;
        // Capturing has to start before the call and end in the same round, so each case counts
        // its own lines.
        testing::internal::CaptureStderr();
        EXPECT_EQ(device.openUrl(c.url), c.opens) << c.url;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(device.opened().size(), c.opens ? 1u : 0u) << c.url;
        // A refusal says so in exactly one line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.opens ? 0 : 1) << c.url << err;
    }
}

TEST(Device, DesktopToastsGoToThePresenterAndThePluginSaysItIsMissing) {
    RecordingDevice device;
    std::vector<std::string> shown;
    device.setToastPresenter([&](const std::string& t) { shown.push_back(t); });
    device.showToast("Test Toast");
    device.launchPluginActivity("com.obru.mypluginone.ActivityLauncher",
                                "com.obru.mypluginone.NativeActivity");
    device.moveTaskToBack();
    // The second toast comes from the plugin launch, which is still recorded below as the two
    // names joined by a space.
    EXPECT_EQ(shown, (std::vector<std::string>{"Test Toast", DesktopDevice::kNoPluginToast}));
    ASSERT_EQ(device.pluginLaunches().size(), 1u);
    EXPECT_EQ(device.pluginLaunches()[0],
              "com.obru.mypluginone.ActivityLauncher com.obru.mypluginone.NativeActivity");
    EXPECT_EQ(device.backgrounded(), 1);
}

}  // namespace
}  // namespace engine
