#pragma once
/// A demonstration of calls into the device: one button shows a short toast, the other starts
/// an activity of the game's own Android plug-in and writes into a label. On desktop both end
/// in an in-game toast (the plug-in's says it is not available here). No shipped screen
/// carries it; the scene builds it hidden for tests and scripts.

#include "platform/core/Component.h"

namespace engine {
class Text;
}

namespace game {

class NativeCallDemo : public engine::Behaviour {
public:
    static constexpr const char* TOAST_TEXT = "Test Toast";
    static constexpr const char* PLUGIN_LAUNCHER = "com.obru.mypluginone.ActivityLauncher";
    static constexpr const char* PLUGIN_ACTIVITY = "com.obru.mypluginone.NativeActivity";

    engine::Text* testTxt = nullptr;

    void ToastBtnClick();
    void ToastByPluginBtnClick();

private:
    void MakeToast();
    void MakeToastByPlugin();
};

}  // namespace game
