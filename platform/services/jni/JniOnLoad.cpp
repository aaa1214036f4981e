// Built into the game's Android library only (not into a static library, whose unreferenced
// objects the linker would drop): the VM calls it when SDL's activity loads "main", on the UI
// thread, whose class loader sees the app's classes.
#include <jni.h>

#include "platform/services/jni/ActivityNatives.h"
#include "platform/services/jni/JniBridge.h"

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
            "duohop: android: cannot register the activity's native methods; the game runs "
            "without Android services");
    }
    return JNI_VERSION_1_6;
}
