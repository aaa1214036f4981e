/*
 * Passes the activity that Java hands over, or takes back, to the process-wide Bridge, and
 * registers the two native methods that do so.
 */
#include "platform/services/jni/ActivityNatives.h"

#include "platform/services/jni/JniBridge.h"

namespace engine::jni {

namespace {

void JNICALL nativeSetActivity(JNIEnv* env, jclass, jobject activity) {
    Bridge& bridge = Bridge::process();
    // The VM is taken from this env only if the bridge has none yet, and before the activity is
    // set.
    if (!bridge.vm()) {
        JavaVM* vm = nullptr;
        if (env->GetJavaVM(&vm) == JNI_OK) bridge.attachVm(vm);
    }
    bridge.setActivity(env, activity);
}

void JNICALL nativeClearActivity(JNIEnv* env, jclass, jobject activity) {
    Bridge::process().clearActivity(env, activity);
}

}  // namespace

bool registerActivityNatives(JNIEnv* env, jclass activityClass) {
    static const JNINativeMethod natives[] = {
        {const_cast<char*>("nativeSetActivity"), const_cast<char*>("(Landroid/app/Activity;)V"),
         reinterpret_cast<void*>(&nativeSetActivity)},
        {const_cast<char*>("nativeClearActivity"), const_cast<char*>("(Landroid/app/Activity;)V"),
         reinterpret_cast<void*>(&nativeClearActivity)},
    };
    // The count must match the array above.
    return Bridge::process().registerNatives(env, activityClass, kActivityClass, natives, 2);
}

}  // namespace engine::jni
