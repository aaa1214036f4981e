/*
 * Makes Android calls through JNI from C++. A method opens a Call on the bridge, looks up the
 * activity, classes and constants it needs, chains the Java calls, and mostly reads the outcome
 * once at the end from the Call instead of after each step. Work for the UI thread goes through
 * `runOnUiThread`, which wraps a C++ function in a heap object, gives its address to a Java
 * runnable as a number, and gets it back in `nativeRun`.
 */
#include "platform/services/jni/AndroidActivity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "platform/services/jni/JniBridge.h"

namespace engine::jni {

namespace {

constexpr const char* kIntent = "android.content.Intent";
constexpr jint kFirstSdkWithAmplitudes = 26;  // VibrationEffect

/// What a NativeRunnable's handle points at; owned by Java once posted, freed after it ran.
struct UiTask {
    // Not owned: the bridge must outlive each posted task, since failures are logged through it.
    Bridge* bridge;
    std::function<void()> run;
};

void JNICALL nativeRun(JNIEnv*, jclass, jlong handle) {
    // Taking ownership first frees the task on every path out, including an exception. A handle of
    // 0 becomes a null pointer and returns below.
    std::unique_ptr<UiTask> task(reinterpret_cast<UiTask*>(static_cast<intptr_t>(handle)));
    if (!task || !task->run) return;
    // No C++ exception may unwind into the VM.
    try {
        task->run();
    } catch (const std::exception& e) {
        task->bridge->log(std::string("duohop: android: a task on the UI thread failed: ") +
                          e.what());
    } catch (...) {
        task->bridge->log("duohop: android: a task on the UI thread failed");
    }
}

/// A global reference deleted by whichever thread drops the last copy.
class SharedGlobal {
public:
    SharedGlobal(JavaVM* vm, jobject ref) : vm_(vm), ref_(ref) {}
    ~SharedGlobal() {
        // A global reference is valid on all threads but a JNIEnv only on its own, so the env is
        // looked up here and not stored.
        if (JNIEnv* env = envForThisThread(vm_)) env->DeleteGlobalRef(ref_);
    }
    // A copy would delete the same reference a second time; sharing goes through a shared_ptr
    // instead.
    SharedGlobal(const SharedGlobal&) = delete;
    SharedGlobal& operator=(const SharedGlobal&) = delete;
    jobject get() const { return ref_; }

private:
    JavaVM* vm_;
    jobject ref_;
};

}  // namespace

bool AndroidActivity::moveTaskToBack() {
    Call call(bridge_, "moveTaskToBack");
    // The result (whether the task moved) is not used.
    call.callBoolean(call.activity(), "moveTaskToBack", "(Z)Z", true);
    return call.ok();
}

bool AndroidActivity::openUrl(const std::string& url) {
    Call call(bridge_, "openUrl " + url);
    jobject activity = call.activity();
    jclass uriClass = call.findClass("android.net.Uri");
    jobject uri = call.callStaticObject(uriClass, "parse", "(Ljava/lang/String;)Landroid/net/Uri;",
                                        call.string(url));
    jclass intentClass = call.findClass(kIntent);
    jobject action = call.staticObject(intentClass, "ACTION_VIEW", "Ljava/lang/String;");
    jobject intent =
        call.newObject(intentClass, "(Ljava/lang/String;Landroid/net/Uri;)V", action, uri);
    call.callVoid(activity, "startActivity", "(Landroid/content/Intent;)V", intent);
    return call.ok();
}

bool AndroidActivity::shareText(const std::string& text, const std::string& chooserTitle) {
    Call call(bridge_, "shareText");
    jobject activity = call.activity();
    jclass intentClass = call.findClass(kIntent);
    jobject action = call.staticObject(intentClass, "ACTION_SEND", "Ljava/lang/String;");
    jobject extra = call.staticObject(intentClass, "EXTRA_TEXT", "Ljava/lang/String;");
    jobject intent = call.newObject(intentClass, "(Ljava/lang/String;)V", action);
    // setType and putExtra change this intent and return it, so their results can be dropped.
    call.callObject(intent, "setType", "(Ljava/lang/String;)Landroid/content/Intent;",
                    call.string("text/plain"));
    call.callObject(intent, "putExtra",
                    "(Ljava/lang/String;Ljava/lang/String;)Landroid/content/Intent;", extra,
                    call.string(text));
    jobject title = chooserTitle.empty() ? nullptr : call.string(chooserTitle);
    jobject chooser = call.callStaticObject(
        intentClass, "createChooser",
        "(Landroid/content/Intent;Ljava/lang/CharSequence;)Landroid/content/Intent;", intent,
        title);
    call.callVoid(activity, "startActivity", "(Landroid/content/Intent;)V", chooser);
    return call.ok();
}

bool AndroidActivity::vibrate(float strength, double seconds) {
    Call call(bridge_, "vibrate");
    jobject activity = call.activity();
    jobject service = call.staticObject(call.findClass("android.content.Context"),
                                        "VIBRATOR_SERVICE", "Ljava/lang/String;");
    jobject vibrator = call.callObject(activity, "getSystemService",
                                       "(Ljava/lang/String;)Ljava/lang/Object;", service);
    const jint sdk = call.staticInt(call.findClass("android.os.Build$VERSION"), "SDK_INT");
    // Whole milliseconds, at least 1, because createOneShot rejects a duration of 0: 0.25 s gives
    // 250, and 0.0004 s rounds to 0 and is raised to 1.
    const auto ms = static_cast<jlong>(std::max(1L, std::lround(seconds * 1000.0)));
    if (sdk >= kFirstSdkWithAmplitudes) {
        // Strength 0.5 gives 127.5, rounded to 128; 1.5 gives 383, cut to 255.
        const auto amplitude = static_cast<jint>(
            std::clamp(std::lround(strength * 255.0f), 1L, 255L));  // 0 would mean "off"
        jobject effect =
            call.callStaticObject(call.findClass("android.os.VibrationEffect"), "createOneShot",
                                  "(JI)Landroid/os/VibrationEffect;", ms, amplitude);
        call.callVoid(vibrator, "vibrate", "(Landroid/os/VibrationEffect;)V", effect);
    } else {
        // Older systems take only a duration, so strength has no effect here.
        call.callVoid(vibrator, "vibrate", "(J)V", ms);
    }
    return call.ok();
}

bool AndroidActivity::makeToast(const std::string& text) {
    // The toast is built on another thread, where this thread's local references are not valid, so
    // the context travels as a global one. It sits in a shared_ptr because std::function copies
    // its captures, and the last copy deletes the reference.
    std::shared_ptr<SharedGlobal> context;
    {
        Call call(bridge_, "makeToast");
        jobject app = call.callObject(call.activity(), "getApplicationContext",
                                      "()Landroid/content/Context;");
        jobject ref = call.globalRef(app);
        if (!call) return false;
        context = std::make_shared<SharedGlobal>(bridge_.vm(), ref);
    }
    // The lambda captures the bridge pointer, not `this`, so it may run after this AndroidActivity
    // is gone.
    Bridge* bridge = &bridge_;
    return runOnUiThread([bridge, context, text] {
        Call call(*bridge, "makeToast (UI thread)");
        jclass toast = call.findClass("android.widget.Toast");
        const jint duration = call.staticInt(toast, "LENGTH_SHORT");
        jobject shown = call.callStaticObject(
            toast, "makeText",
            "(Landroid/content/Context;Ljava/lang/CharSequence;I)Landroid/widget/Toast;",
            context->get(), call.string(text), duration);
        call.callVoid(shown, "show", "()V");
    });
}

bool AndroidActivity::launchActivity(const std::string& launcherClass,
                                     const std::string& activityClass) {
    Call call(bridge_, "launchActivity " + activityClass);
    jobject activity = call.activity();
    jclass launcher = call.findClass(launcherClass);
    call.callStaticVoid(launcher, "launchActivity", "(Ljava/lang/String;Landroid/app/Activity;)V",
                        call.string(activityClass), activity);
    return call.ok();
}

bool AndroidActivity::runOnUiThread(std::function<void()> task) {
    Call call(bridge_, "runOnUiThread");
    jobject activity = call.activity();
    jclass runnableClass = call.findClass(kNativeRunnableClass);
    if (!call) return false;
    static const JNINativeMethod natives[] = {{const_cast<char*>("nativeRun"),
                                               const_cast<char*>("(J)V"),
                                               reinterpret_cast<void*>(&nativeRun)}};
    // Must come before the runnable is posted: Java could not resolve nativeRun otherwise.
    if (!bridge_.registerNatives(call.env(), runnableClass, kNativeRunnableClass, natives, 1)) {
        call.fail("cannot register the native method of NativeRunnable");
        return false;
    }
    // `owned` keeps the task until Java has accepted the runnable, so a failure on the way still
    // frees it.
    auto owned = std::make_unique<UiTask>(UiTask{&bridge_, std::move(task)});
    // The pointer passes through intptr_t into a 64-bit jlong, which holds it on 32-bit and 64-bit
    // systems; nativeRun reverses the casts.
    const auto handle = static_cast<jlong>(reinterpret_cast<intptr_t>(owned.get()));
    jobject runnable = call.newObject(runnableClass, "(J)V", handle);
    call.callVoid(activity, "runOnUiThread", "(Ljava/lang/Runnable;)V", runnable);
    // Android runs the runnable at once when the caller is already on the UI thread, so the task
    // may be freed by now; `owned` must not be dereferenced from here on.
    if (call) {
        owned.release();  // the runnable frees it once it has run
        return true;
    }
    // Refused: take the handle back unless the runnable already ran it.
    if (runnable) {
        JNIEnv* env = call.env();
        jclass cls = env->GetObjectClass(runnable);
        jmethodID cancel = env->GetMethodID(cls, "cancel", "()Z");
        // Only a true answer leaves the task with `owned`, which then frees it on return. A
        // missing method, an exception or false gives it up, since freeing a task that nativeRun
        // has already taken would be a double free.
        const bool stillOurs = cancel && env->CallBooleanMethod(runnable, cancel) == JNI_TRUE;
        // A failed lookup or call leaves an exception pending, and it must be cleared before
        // further JNI use.
        if (env->ExceptionCheck()) env->ExceptionClear();
        if (!stillOurs) owned.release();
    }
    return false;
}

}  // namespace engine::jni
