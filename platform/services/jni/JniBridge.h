#pragma once
/// Our link to the Java side of an Android app: the process's Java VM, the activity the game
/// runs in, and calls to Java classes and methods by name. The only place that includes
/// <jni.h>; the Android forms of the platform's services build on it.
///
/// - A `Call` is one operation into Java from the calling thread. It attaches the thread to
///   the VM when needed, holds a local reference frame, and turns every failure (no VM, no
///   activity, a class, method or field that does not exist, a Java exception) into ONE log
///   line and a false result: the rest of the operation is skipped, nothing crashes, and no
///   exception is left pending for the next JNI call.
/// - Classes are looked up through the activity's class loader, so app classes (the plug-in,
///   our own helpers) are found from threads that native code attached, whose default loader
///   sees only the system classes. Names are dotted ("android.widget.Toast").
/// - The VM and the activity are process-wide facts of an Android app (one VM per process, one
///   activity handed over by Java), so `Bridge::process()` is the one instance; Java callbacks
///   that carry a native handle find their target through that handle, not through globals.
///
/// Thread-safe: the activity may be replaced on the UI thread while the game's thread calls.

#include <jni.h>

#include <array>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>

namespace engine::jni {

using LogSink = std::function<void(const std::string& line)>;

class Bridge {
public:
    static Bridge& process();

    /// Records the VM (from JNI_OnLoad on Android, from JNI_CreateJavaVM in tests).
    void attachVm(JavaVM* vm);
    JavaVM* vm() const;

    /// The activity the game runs in; keeps a global reference to it and to its class loader.
    /// Passing null forgets the current one.
    void setActivity(JNIEnv* env, jobject activity);
    /// Forgets `activity` if it is the current one (a destroyed activity must not be used, and
    /// a newer one may already have replaced it).
    void clearActivity(JNIEnv* env, jobject activity);
    bool hasActivity() const;

    /// Where failures are written: by default logcat on Android and stderr elsewhere.
    void setLogSink(LogSink sink);
    void log(const std::string& line) const;

    /// New local references (or null) in `env`, for the calling thread.
    jobject activity(JNIEnv* env) const;
    jobject classLoader(JNIEnv* env) const;

    /// Registers `methods` on `cls` once per class name (an app class is loaded once).
    bool registerNatives(JNIEnv* env, jclass cls, const std::string& className,
                         const JNINativeMethod* methods, int count);

private:
    mutable std::mutex mutex_;
    JavaVM* vm_ = nullptr;
    jobject activity_ = nullptr;
    jobject loader_ = nullptr;
    std::set<std::string> registered_;
    LogSink sink_;
};

/// Returns the JNIEnv of the calling thread, attaching it (and detaching it when the thread
/// ends) if it is not a Java thread yet; null without a VM.
JNIEnv* envForThisThread(JavaVM* vm);

/// One argument of a JNI call, by its C++ type (jboolean/bool, jint, jlong, jdouble, objects).
template <class T>
jvalue jarg(T v) {
    jvalue j{};
    if constexpr (std::is_same_v<T, bool>)
        j.z = v ? JNI_TRUE : JNI_FALSE;
    else if constexpr (std::is_same_v<T, jboolean>)
        j.z = v;
    else if constexpr (std::is_same_v<T, jint>)
        j.i = v;
    else if constexpr (std::is_same_v<T, jlong>)
        j.j = v;
    else if constexpr (std::is_same_v<T, jdouble>)
        j.d = v;
    else {
        static_assert(std::is_convertible_v<T, jobject>, "not a JNI argument type");
        j.l = v;
    }
    return j;
}

class Call {
public:
    /// `what` names the operation in the log ("moveTaskToBack").
    Call(Bridge& bridge, std::string what);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    JNIEnv* env() const { return env_; }
    Bridge& bridge() const { return bridge_; }

    /// Logs "duohop: android: <what>: <why>" and fails the call (the first failure only).
    void fail(const std::string& why);

    /// The current activity (a local reference); fails without one.
    jobject activity();
    jclass findClass(const std::string& dottedName);
    jstring string(const std::string& text);
    /// Keeps `obj` beyond this call; the caller deletes it with DeleteGlobalRef.
    jobject globalRef(jobject obj);

    jint staticInt(jclass cls, const char* field);
    jobject staticObject(jclass cls, const char* field, const char* type);

    template <class... A>
    jobject newObject(jclass cls, const char* sig, A... args) {
        const auto a = pack(args...);
        jmethodID m = method(cls, "<init>", sig, false);
        return m ? checked(env_->NewObjectA(cls, m, a.data()), "new", sig) : nullptr;
    }
    template <class... A>
    jobject callObject(jobject obj, const char* name, const char* sig, A... args) {
        const auto a = pack(args...);
        jmethodID m = method(classOf(obj), name, sig, false);
        return m ? checked(env_->CallObjectMethodA(obj, m, a.data()), name, sig) : nullptr;
    }
    template <class... A>
    void callVoid(jobject obj, const char* name, const char* sig, A... args) {
        const auto a = pack(args...);
        jmethodID m = method(classOf(obj), name, sig, false);
        if (!m) return;
        env_->CallVoidMethodA(obj, m, a.data());
        check(name, sig);
    }
    template <class... A>
    bool callBoolean(jobject obj, const char* name, const char* sig, A... args) {
        const auto a = pack(args...);
        jmethodID m = method(classOf(obj), name, sig, false);
        if (!m) return false;
        const jboolean r = env_->CallBooleanMethodA(obj, m, a.data());
        return check(name, sig) && r == JNI_TRUE;
    }
    template <class... A>
    jobject callStaticObject(jclass cls, const char* name, const char* sig, A... args) {
        const auto a = pack(args...);
        jmethodID m = method(cls, name, sig, true);
        return m ? checked(env_->CallStaticObjectMethodA(cls, m, a.data()), name, sig) : nullptr;
    }
    template <class... A>
    void callStaticVoid(jclass cls, const char* name, const char* sig, A... args) {
        const auto a = pack(args...);
        jmethodID m = method(cls, name, sig, true);
        if (!m) return;
        env_->CallStaticVoidMethodA(cls, m, a.data());
        check(name, sig);
    }

private:
    template <class... A>
    static std::array<jvalue, sizeof...(A)> pack(A... args) {
        return {jarg(args)...};
    }
    jclass classOf(jobject obj);
    jmethodID method(jclass cls, const char* name, const char* sig, bool isStatic);
    /// After a JNI call: a pending exception fails the call (logged with `name` and `sig`).
    bool check(const char* name, const char* sig);
    jobject checked(jobject result, const char* name, const char* sig);
    std::string describePending();

    Bridge& bridge_;
    std::string what_;
    JNIEnv* env_ = nullptr;
    bool ok_ = false;
    bool framePushed_ = false;
};

}  // namespace engine::jni
