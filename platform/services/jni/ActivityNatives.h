#pragma once
/// The native methods of our activity (`com.duohop.game.DuoHopActivity`), through which Java
/// hands the activity the game runs in to `Bridge::process()`: `nativeSetActivity(Activity)`
/// after SDL's start-up in onCreate, `nativeClearActivity(Activity)` in onDestroy. On Android
/// the game library's JNI_OnLoad (JniOnLoad.cpp) registers them and records the VM.

#include <jni.h>

namespace engine::jni {

constexpr const char* kActivityClass = "com.duohop.game.DuoHopActivity";

bool registerActivityNatives(JNIEnv* env, jclass activityClass);

}  // namespace engine::jni
