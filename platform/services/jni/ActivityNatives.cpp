#include "platform/services/jni/ActivityNatives.h"

#include "platform/services/jni/JniBridge.h"

namespace engine::jni {

namespace {

void JNICALL nativeSetActivity(JNIEnv* env, jclass, jobject activity) {
    Bridge& bridge = Bridge::process();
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
    return Bridge::process().registerNatives(env, activityClass, kActivityClass, natives, 2);
}

}  // namespace engine::jni

#ifdef __ANDROID__
/// Called when SDL's activity loads the game's library ("main"), on the UI thread, whose class
/// loader sees the app's classes.
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    using namespace engine::jni;
    Bridge& bridge = Bridge::process();
    bridge.attachVm(vm);
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    jclass cls = env->FindClass("com/duohop/game/DuoHopActivity");
    if (!cls || !registerActivityNatives(env, cls)) {
        env->ExceptionClear();
        bridge.log(
            "duohop: android: cannot register the activity's native methods; the "
            "game runs without Android services");
    }
    return JNI_VERSION_1_6;
}
#endif
