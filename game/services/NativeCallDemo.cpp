/*
 * Passes each button's click handler on to a private method that calls the current engine's
 * device.
 */
#include "game/services/NativeCallDemo.h"

#include "platform/engine/Engine.h"
#include "platform/ui/UI.h"

namespace game {

void NativeCallDemo::ToastBtnClick() {
    MakeToast();
}

void NativeCallDemo::ToastByPluginBtnClick() {
    MakeToastByPlugin();
}

void NativeCallDemo::MakeToast() {
    engine::Engine::current().device().showToast(TOAST_TEXT);
}

void NativeCallDemo::MakeToastByPlugin() {
    // The label is optional; the activity is launched either way.
    if (testTxt) testTxt->setText("MakeToastByPlugin");
    engine::Engine::current().device().launchPluginActivity(PLUGIN_LAUNCHER, PLUGIN_ACTIVITY);
}

}  // namespace game
