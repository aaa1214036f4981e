#pragma once
/// The Android calls the game makes on the activity it runs in: send the task to the back,
/// open a link, share a text, show a toast, run code on the UI thread, and start an activity
/// through the game's plug-in. Each call is made synchronously from the calling thread
/// (the game's main thread) and returns false, after one log line, when Android refused it
/// or a class or method is missing; only the toast's body and `runOnUiThread` tasks run later,
/// on Android's UI thread.
///
/// Needs from the app: the bridge's activity, and the class `com.duohop.game.NativeRunnable`
/// (our own Java glue) for code run on the UI thread. This header names no JNI type.

#include <functional>
#include <string>

namespace engine::jni {

class Bridge;

class AndroidActivity {
public:
    static constexpr const char* kNativeRunnableClass = "com.duohop.game.NativeRunnable";

    explicit AndroidActivity(Bridge& bridge) : bridge_(bridge) {}

    /// activity.moveTaskToBack(true): the whole game goes to the background, still running.
    bool moveTaskToBack();
    /// An ACTION_VIEW intent on `url` (a store link opens the store app, https the browser).
    bool openUrl(const std::string& url);
    /// An ACTION_SEND text/plain intent through the system's chooser, titled `chooserTitle`
    /// (empty: the system's own title).
    bool shareText(const std::string& text, const std::string& chooserTitle = {});
    /// One buzz of the vibrator service: `strength` 0..1 as the amplitude where the system
    /// has amplitudes (Android 8 and later), `seconds` long. Needs the VIBRATE permission.
    bool vibrate(float strength, double seconds);
    /// Takes the application context, then on the UI thread reads Toast.LENGTH_SHORT and
    /// shows Toast.makeText(context, text, duration). True once the toast is handed to the UI
    /// thread; a failure there is logged.
    bool makeToast(const std::string& text);
    /// The static `launchActivity(String, Activity)` of `launcherClass`, with `activityClass`
    /// and the current activity, in that order; its result is not used.
    bool launchActivity(const std::string& launcherClass, const std::string& activityClass);
    /// activity.runOnUiThread with a runnable that runs `task` on Android's UI thread.
    bool runOnUiThread(std::function<void()> task);

private:
    Bridge& bridge_;
};

}  // namespace engine::jni
