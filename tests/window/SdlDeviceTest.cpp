// The desktop device: a shared score lands on the clipboard; without a motor, buzzes are
// silently nothing.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/services/sdl/SdlDevice.h"

namespace {

using engine::SdlDevice;
using engine::ShareResult;

// Gives each test a hidden window on SDL's video system; a test builds its SdlDevice as a local,
// so the device is gone before TearDown destroys the window.
class SdlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
        window_ = SDL_CreateWindow("device test", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        // TearDown runs even when SetUp skipped or failed, so the window may still be null here.
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    SDL_Window* window_ = nullptr;
};

TEST_F(SdlDeviceTest, ASharedScoreGoesOnTheClipboard) {
    SdlDevice device(window_);
    ASSERT_EQ(device.shareText("I scored 123 in Duo Hop"), ShareResult::Clipboard);
    char* text = SDL_GetClipboardText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "I scored 123 in Duo Hop");
    // The clipboard text is a copy the caller owns, and SDL wants it back through SDL_free.
    SDL_free(text);
}

TEST_F(SdlDeviceTest, WithoutAMotorABuzzIsNothingAtAll) {
    // Capturing starts before the device is built, so output from its constructor or from
    // findMotor would fail the test too.
    testing::internal::CaptureStderr();
    SdlDevice device(window_);
    device.findMotor();
    if (device.canVibrate()) GTEST_SKIP() << "this machine has a motor";
    device.vibrate(0.25f, 0.02);
    device.vibrate(0.8f, 0.25);
    device.vibrate(2.0f, -1.0);  // out of range: clamped, no harm
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
