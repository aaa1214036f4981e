/*
 * Connects native threads to the Java VM and wraps JNI lookups and calls so that a failure becomes
 * a logged, skipped operation. Bridge holds the shared state (VM, activity, class loader,
 * registered classes, log sink) under one mutex and hands out local references to it. A Call takes
 * the thread's JNIEnv, opens a local frame and carries an ok flag through its steps: the first
 * failure clears the flag, and later steps return null, zero or false without touching Java. Its
 * destructor closes the frame, so references obtained through a Call end with it unless made
 * global.
 */
#include "platform/services/jni/JniBridge.h"

#include <cstdio>
#include <utility>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace engine::jni {

namespace {

void defaultLog(const std::string& line) {
#ifdef __ANDROID__
    __android_log_write(ANDROID_LOG_WARN, "duohop", line.c_str());
#else
    std::fprintf(stderr, "%s\n", line.c_str());
#endif
}

/// Detaches a thread that this bridge attached, when the thread ends (the VM would otherwise
/// wait for it at shutdown and keep its Java objects alive).
struct ThreadAttachment {
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm) vm->DetachCurrentThread();
    }
};

std::string dotsToSlashes(std::string name) {
    for (char& c : name)
        if (c == '.') c = '/';
    return name;
}

}  // namespace

// A thread the VM already knows gets its existing env and no detach guard, so threads attached by
// Java or by other code are left attached. A result other than JNI_EDETACHED, such as an
// unsupported version, gives null.
JNIEnv* envForThisThread(JavaVM* vm) {
    if (!vm) return nullptr;
    void* env = nullptr;
    const jint got = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (got == JNI_OK) return static_cast<JNIEnv*>(env);
    if (got != JNI_EDETACHED) return nullptr;
    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("duohop-native"), nullptr};
    // Android's jni.h takes JNIEnv**, the JDK's void**.
    JNIEnv* attached = nullptr;
#ifdef __ANDROID__
    if (vm->AttachCurrentThread(&attached, &args) != JNI_OK) return nullptr;
#else
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), &args) != JNI_OK)
        return nullptr;
#endif
    // Constructed when a thread first gets here after a successful attach; its destructor runs as
    // that thread ends.
    thread_local ThreadAttachment attachment;
    attachment.vm = vm;
    return attached;
}

Bridge& Bridge::process() {
    static Bridge bridge;
    return bridge;
}

void Bridge::attachVm(JavaVM* vm) {
    std::lock_guard<std::mutex> lock(mutex_);
    vm_ = vm;
}

JavaVM* Bridge::vm() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return vm_;
}

// Works in three steps: make the new global references, swap them in under the lock, then delete
// the old ones. Java is called outside the lock, so the non-recursive mutex is not held while
// foreign code runs. `env` must belong to the calling thread.
void Bridge::setActivity(JNIEnv* env, jobject activity) {
    jobject activityRef = nullptr;
    jobject loaderRef = nullptr;
    if (activity) {
        activityRef = env->NewGlobalRef(activity);
        // The loader that loaded the activity's class sees every class of the app.
        jclass cls = env->GetObjectClass(activity);
        jclass classClass = env->FindClass("java/lang/Class");
        // getClassLoader is declared by java.lang.Class, so it is looked up there and called on
        // the activity's class object.
        jmethodID getLoader =
            classClass ? env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;")
                       : nullptr;
        jobject loader = getLoader ? env->CallObjectMethod(cls, getLoader) : nullptr;
        // Without a loader the activity is still stored, and Call::findClass falls back to
        // FindClass.
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            loader = nullptr;
        }
        if (loader) loaderRef = env->NewGlobalRef(loader);
        env->DeleteLocalRef(loader);
        env->DeleteLocalRef(classClass);
        env->DeleteLocalRef(cls);
    }
    jobject oldActivity = nullptr, oldLoader = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::swap(oldActivity, activity_);
        std::swap(oldLoader, loader_);
        activity_ = activityRef;
        loader_ = loaderRef;
    }
    // No reader can still be using these: activity() and classLoader() turn the global reference
    // into a local one under the lock, and the swap has already taken the old values out.
    if (oldActivity) env->DeleteGlobalRef(oldActivity);
    if (oldLoader) env->DeleteGlobalRef(oldLoader);
}

void Bridge::clearActivity(JNIEnv* env, jobject activity) {
    bool current = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Two references to one object can have different values, so identity is asked of the VM
        // instead of comparing pointers.
        current = activity_ && env->IsSameObject(activity_, activity);
    }
    // Called after the lock is released, because setActivity takes the same mutex.
    if (current) setActivity(env, nullptr);
}

bool Bridge::hasActivity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return activity_ != nullptr;
}

void Bridge::setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = std::move(sink);
}

void Bridge::log(const std::string& line) const {
    // The sink is copied and run outside the lock, so it may itself call the bridge without
    // deadlocking.
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sink = sink_;
    }
    if (sink)
        sink(line);
    else
        defaultLog(line);
}

jobject Bridge::activity(JNIEnv* env) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The local reference must be made while the lock is held; otherwise setActivity could delete
    // the global one between the test and the copy.
    return activity_ ? env->NewLocalRef(activity_) : nullptr;
}

jobject Bridge::classLoader(JNIEnv* env) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return loader_ ? env->NewLocalRef(loader_) : nullptr;
}

bool Bridge::registerNatives(JNIEnv* env, jclass cls, const std::string& className,
                             const JNINativeMethod* methods, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (registered_.count(className)) return true;
    // A failed registration is not recorded, so the next call for this class tries again. The
    // pending Java error is cleared here, and the caller reports the failure.
    if (env->RegisterNatives(cls, methods, count) != JNI_OK) {
        env->ExceptionClear();
        return false;
    }
    registered_.insert(className);
    return true;
}

// --- Call ---

Call::Call(Bridge& bridge, std::string what) : bridge_(bridge), what_(std::move(what)) {
    env_ = envForThisThread(bridge_.vm());
    if (!env_) {
        bridge_.log("duohop: android: " + what_ + ": no Java VM on this thread");
        return;
    }
    // A caller's exception left pending would make every call below undefined.
    if (env_->ExceptionCheck()) env_->ExceptionClear();
    // Makes room for at least 32 local references. On a native thread that never returns to Java,
    // locals would otherwise pile up until the thread detaches.
    if (env_->PushLocalFrame(32) != JNI_OK) {
        env_->ExceptionClear();
        bridge_.log("duohop: android: " + what_ + ": out of local references");
        return;
    }
    // Kept apart from ok_, because a call that fails later must still pop its frame.
    framePushed_ = true;
    ok_ = true;
}

Call::~Call() {
    if (!env_) return;
    if (env_->ExceptionCheck()) env_->ExceptionClear();
    if (framePushed_) env_->PopLocalFrame(nullptr);
}

// With what_ "games service unlock" and no activity, the log reads "duohop: android: games service
// unlock: no current activity".
void Call::fail(const std::string& why) {
    if (!ok_) return;  // only the first failure is logged
    ok_ = false;
    bridge_.log("duohop: android: " + what_ + ": " + why);
}

jobject Call::activity() {
    if (!ok_) return nullptr;
    jobject a = bridge_.activity(env_);
    if (!a) fail("no current activity");
    return a;
}

// The two lookups want different spellings: loadClass takes "com.duohop.game.GamesBridge" as it
// is, while FindClass needs "com/duohop/game/GamesBridge".
jclass Call::findClass(const std::string& dottedName) {
    if (!ok_) return nullptr;
    jobject loader = bridge_.classLoader(env_);
    jclass found = nullptr;
    if (loader) {
        jclass loaderClass = env_->GetObjectClass(loader);
        jmethodID loadClass =
            env_->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        jstring name = env_->NewStringUTF(dottedName.c_str());
        if (loadClass && name)
            found = static_cast<jclass>(env_->CallObjectMethod(loader, loadClass, name));
    } else {
        found = env_->FindClass(dotsToSlashes(dottedName).c_str());
    }
    // Covers both a thrown exception and a plain null; the reason in brackets is added when there
    // was an exception to describe.
    if (env_->ExceptionCheck() || !found) {
        const std::string why = describePending();
        fail("class " + dottedName + " not found" + (why.empty() ? "" : " (" + why + ")"));
        return nullptr;
    }
    return found;
}

jstring Call::string(const std::string& text) {
    if (!ok_) return nullptr;
    // Java's modified UTF-8 differs from UTF-8 only for NUL and characters beyond the BMP,
    // which the game's texts do not use.
    jstring s = env_->NewStringUTF(text.c_str());
    if (!s) {
        const std::string why = describePending();
        fail("cannot make a Java string" + (why.empty() ? "" : " (" + why + ")"));
    }
    return s;
}

jobject Call::globalRef(jobject obj) {
    // A null `obj` gives null without failing the call, so the caller must check the result.
    if (!ok_ || !obj) return nullptr;
    jobject g = env_->NewGlobalRef(obj);
    if (!g) fail("out of global references");
    return g;
}

jint Call::staticInt(jclass cls, const char* field) {
    if (!ok_) return 0;
    jfieldID f = env_->GetStaticFieldID(cls, field, "I");
    if (!f) {
        // Called for its side effect: it clears the pending NoSuchFieldError. The message is
        // dropped, since the one below names the field.
        describePending();
        fail(std::string("no static int field ") + field);
        return 0;
    }
    const jint v = env_->GetStaticIntField(cls, f);
    // After an exception the value read means nothing, so 0 is returned. A field that holds 0
    // looks the same; ok() tells them apart.
    return check(field, "I") ? v : 0;
}

jobject Call::staticObject(jclass cls, const char* field, const char* type) {
    if (!ok_) return nullptr;
    jfieldID f = env_->GetStaticFieldID(cls, field, type);
    if (!f) {
        describePending();
        fail(std::string("no static field ") + field + " " + type);
        return nullptr;
    }
    return checked(env_->GetStaticObjectField(cls, f), field, type);
}

jclass Call::classOf(jobject obj) {
    if (!ok_) return nullptr;
    if (!obj) {
        fail("a Java object needed by the call is null");
        return nullptr;
    }
    return env_->GetObjectClass(obj);
}

jmethodID Call::method(jclass cls, const char* name, const char* sig, bool isStatic) {
    if (!ok_) return nullptr;
    // Catches a null class before it reaches JNI, where it would be undefined behaviour.
    if (!cls) {
        fail(std::string("no class for method ") + name);
        return nullptr;
    }
    jmethodID m =
        isStatic ? env_->GetStaticMethodID(cls, name, sig) : env_->GetMethodID(cls, name, sig);
    if (!m) {
        describePending();
        fail(std::string(isStatic ? "no static method " : "no method ") + name + sig);
    }
    return m;
}

bool Call::check(const char* name, const char* sig) {
    if (!ok_) return false;
    if (!env_->ExceptionCheck()) return true;
    // Clears the exception before fail runs, so the log sink starts with none pending.
    const std::string why = describePending();
    fail(std::string(name) + sig + " threw " + why);
    return false;
}

// Null counts as a failure here, so callObject and callStaticObject do not suit Java methods for
// which null is a normal answer.
jobject Call::checked(jobject result, const char* name, const char* sig) {
    if (!check(name, sig)) return nullptr;
    if (!result) fail(std::string(name) + sig + " returned null");
    return result;
}

std::string Call::describePending() {
    if (!env_->ExceptionCheck()) return {};
    jthrowable thrown = env_->ExceptionOccurred();
    // Must come before the lookups below: most JNI functions may not be called while an exception
    // is pending. `thrown` keeps the object reachable after the clear.
    env_->ExceptionClear();
    std::string text = "a Java exception";
    jclass cls = env_->GetObjectClass(thrown);
    jmethodID toString = env_->GetMethodID(cls, "toString", "()Ljava/lang/String;");
    jstring s = toString ? static_cast<jstring>(env_->CallObjectMethod(thrown, toString)) : nullptr;
    // If toString itself throws, that second exception is cleared too and the general text stands.
    if (env_->ExceptionCheck()) {
        env_->ExceptionClear();
    } else if (s) {
        if (const char* chars = env_->GetStringUTFChars(s, nullptr)) {
            // Copies the characters, which are not valid after the release on the next line.
            text = chars;
            env_->ReleaseStringUTFChars(s, chars);
        }
    }
    env_->DeleteLocalRef(s);
    env_->DeleteLocalRef(cls);
    env_->DeleteLocalRef(thrown);
    return text;
}

}  // namespace engine::jni
