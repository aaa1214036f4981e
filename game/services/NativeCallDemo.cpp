/*
 * The public button handlers forward to private methods, which fetch the device service from the
 * scene on each call.
 */
#include "game/services/NativeCallDemo.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"

namespace game {

void NativeCallDemo::ToastBtnClick() {
    MakeToast();
}

void NativeCallDemo::ToastByPluginBtnClick() {
    MakeToastByPlugin();
}

void NativeCallDemo::MakeToast() {
    object().scene().service<engine::Device>().showToast(TOAST_TEXT);
}

void NativeCallDemo::MakeToastByPlugin() {
    // The label is optional: with none set, the activity launch still goes ahead.
    if (testTxt) testTxt->setText("MakeToastByPlugin");
    object().scene().service<engine::Device>().launchPluginActivity(PLUGIN_LAUNCHER,
                                                                    PLUGIN_ACTIVITY);
}

}  // namespace game
