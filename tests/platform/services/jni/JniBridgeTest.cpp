// The JNI bridge in a real JVM, against stand-ins of the Android classes (java/ beside this
// file) that record each call with the thread that made it. Our own Java glue (the activity,
// NativeRunnable, GamesBridge) and the plug-in's launcher are the real sources.
#include <jni.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/MainThreadQueue.h"
#include "platform/services/jni/ActivityNatives.h"
#include "platform/services/jni/AndroidActivity.h"
#include "platform/services/jni/AndroidDevice.h"
#include "platform/services/jni/AndroidGamesServices.h"
#include "platform/services/jni/JniBridge.h"

using engine::MainThreadQueue;
using engine::ShareResult;
using engine::jni::AndroidActivity;
using engine::jni::AndroidDevice;
using engine::jni::AndroidGamesServices;
using engine::jni::Bridge;
using Lines = std::vector<std::string>;

namespace {

// Stays null until JvmEnvironment creates the VM, and the fixture stops a test that finds it null.
// It also keeps the VM at hand for the case that takes it away from the bridge and then gives it
// back.
JavaVM* gVm = nullptr;

/// One JVM for the whole process (a process can create only one).
class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The first option points into this string's characters, so the string has to live until
        // JNI_CreateJavaVM has returned.
        std::string classPath = std::string("-Djava.class.path=") + DUOHOP_JNI_TEST_CLASSES;
        JavaVMOption options[] = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},  // the VM checks every JNI call made
            {const_cast<char*>("-Xrs"), nullptr},         // leave SIGINT/SIGTERM to ctest
            {const_cast<char*>("-Xmx64m"), nullptr},
            {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = sizeof(options) / sizeof(options[0]);
        args.options = options;
        // An option the VM does not know makes its creation fail. With JNI_TRUE an unknown -X
        // option would be skipped in silence, and the tests could run without the JNI checks.
        args.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* env = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&gVm, reinterpret_cast<void**>(&env), &args), JNI_OK);
        Bridge::process().attachVm(gVm);
    }
    void TearDown() override {
        // DestroyJavaVM waits for the other non-daemon Java threads to end, so one left running
        // would hold the process here.
        if (gVm) gVm->DestroyJavaVM();
    }
};

// Registered during static initialisation, so that it is in place before the tests start.
// GoogleTest takes ownership of the environment and deletes it, so nothing here may do so.
const auto* const kJvm = ::testing::AddGlobalTestEnvironment(new JvmEnvironment);

// Gives each test a reset recorder, an empty log and a fresh plain activity. The bridge is one
// object for the whole process, so what a test changes on it outlives the test unless it is
// undone: TearDown removes the activity and the sink, and a test that changes more has to restore
// it itself.
class JniBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(gVm, nullptr);
        // A JNIEnv belongs to one thread. This one is for the test's own thread, so closures that
        // run on other threads must not use it or the helpers below.
        env = engine::jni::envForThisThread(gVm);
        ASSERT_NE(env, nullptr);
        // The test's own references live in a frame of their own, as in a native method.
        ASSERT_EQ(env->PushLocalFrame(256), JNI_OK);
        recorder = find("duohop/test/Recorder");
        staticVoid(recorder, "reset", "()V");
        // The bridge can log from the UI thread as well as from the test's thread, hence the
        // mutex. The sink captures this fixture, so it must be taken out of the bridge before the
        // fixture is destroyed.
        bridge.setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(line);
        });
        useActivity(make("android/app/Activity"));
    }
    void TearDown() override {
        // Comes first so that work still under way on the UI and service threads ends while the
        // activity, the sink and the test's log are all still there.
        settle();
        bridge.setActivity(env, nullptr);
        bridge.setLogSink(nullptr);
        ASSERT_FALSE(env->ExceptionCheck());
        // Frees the local references made since SetUp in one go, recorder among them, so it has to
        // follow the last use of any of them.
        env->PopLocalFrame(nullptr);
    }

    // Takes the name with slashes, and with $ before a nested class, as in
    // android/os/Build$VERSION. The checks are EXPECTs because a fatal ASSERT needs a function
    // that returns void; after a failed look-up the caller therefore goes on with null.
    jclass find(const char* name) {
        jclass c = env->FindClass(name);
        EXPECT_FALSE(env->ExceptionCheck()) << name;
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    jobject make(const char* className) {
        jclass c = find(className);
        jobject o = env->NewObject(c, env->GetMethodID(c, "<init>", "()V"));
        EXPECT_FALSE(env->ExceptionCheck()) << className;
        return o;
    }
    void useActivity(jobject activity) { bridge.setActivity(env, activity); }
    // The arguments after sig must match that descriptor in number and type, which the compiler
    // cannot check: "(Ljava/lang/String;Z)V" needs one jstring and one jboolean. A failed ASSERT
    // leaves this helper only, and the test that called it goes on.
    void staticVoid(jclass c, const char* name, const char* sig, ...) {
        va_list args;
        va_start(args, sig);
        env->CallStaticVoidMethodV(c, env->GetStaticMethodID(c, name, sig), args);
        va_end(args);
        ASSERT_FALSE(env->ExceptionCheck()) << name;
    }
    void refuse(const char* method) {
        staticVoid(recorder, "refuse", "(Ljava/lang/String;)V", env->NewStringUTF(method));
    }
    void outcome(const char* method, bool ok) {
        staticVoid(recorder, "outcome", "(Ljava/lang/String;Z)V", env->NewStringUTF(method),
                   static_cast<jboolean>(ok));
    }
    /// Waits for the stand-ins' "ui" and "service" threads to run what was posted to them.
    void settle() {
        const jboolean done = env->CallStaticBooleanMethod(
            recorder, env->GetStaticMethodID(recorder, "settle", "()Z"));
        ASSERT_FALSE(env->ExceptionCheck());
        ASSERT_EQ(done, JNI_TRUE);
    }
    /// The calls recorded so far, each as "Class.method(args) @thread"; clears them.
    Lines calls() {
        // Without this wait, a call still queued on another thread would be missing from this list
        // and turn up in a later one.
        settle();
        auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(
            recorder, env->GetStaticMethodID(recorder, "take", "()[Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        Lines out;
        for (jsize i = 0; i < env->GetArrayLength(array); ++i) {
            auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
            const char* chars = env->GetStringUTFChars(s, nullptr);
            out.emplace_back(chars);
            env->ReleaseStringUTFChars(s, chars);
            // The references would otherwise pile up until TearDown pops the frame, which was
            // requested with room for 256.
            env->DeleteLocalRef(s);
        }
        env->DeleteLocalRef(array);
        return out;
    }
    // Returns a copy and, unlike calls(), clears nothing, so a second use in the same test gives
    // the earlier lines again.
    Lines logged() {
        settle();
        std::lock_guard<std::mutex> lock(logMutex);
        return log;
    }

    Bridge& bridge = Bridge::process();
    JNIEnv* env = nullptr;
    jclass recorder = nullptr;
    std::mutex logMutex;
    Lines log;
};

// --- the activity's calls ---

struct ActivityCase {
    // Becomes the end of the test's name through the lambda that closes the instantiation, so it
    // must be unique there and made of letters and digits only.
    const char* name;
    std::function<bool(AndroidActivity&)> call;
    Lines expected;
};

class ActivityCalls : public JniBridgeTest, public ::testing::WithParamInterface<ActivityCase> {};

TEST_P(ActivityCalls, ReachAndroidByNameWithTheirArgumentsInOrder) {
    AndroidActivity activity(bridge);
    EXPECT_TRUE(GetParam().call(activity));
    EXPECT_EQ(calls(), GetParam().expected);
    // A call that returns true must not have logged a failure on the way, on this thread or on the
    // UI thread.
    EXPECT_EQ(logged(), Lines{});
}

// The expected lines are compared whole, so the order of the calls, the order of the extras and
// the thread after the @ all count. In the vibrate case a strength of 0.5, which is 127.5 on a
// scale of 255, is expected as 128, and 0.25 seconds as 250 ms.
INSTANTIATE_TEST_SUITE_P(
    Jni, ActivityCalls,
    ::testing::Values(
        ActivityCase{"moveTaskToBack",
                     [](AndroidActivity& a) { return a.moveTaskToBack(); },
                     {"Activity.moveTaskToBack(true) @main"}},
        ActivityCase{
            "openUrl",
            [](AndroidActivity& a) { return a.openUrl("market://details?id=com.duohop.game"); },
            {"Uri.parse(market://details?id=com.duohop.game) @main",
             "Activity.startActivity(Intent(action=android.intent.action.VIEW "
             "data=market://details?id=com.duohop.game)) @main"}},
        ActivityCase{"shareText",
                     [](AndroidActivity& a) {
                         // The SEND intent with the text travels as an extra of the CHOOSER
                         // intent, so a single startActivity is recorded. The next case leaves the
                         // title out, and it then arrives as null.
                         return a.shareText("I scored 123 in Duo Hop", "Share your score");
                     },
                     {"Activity.startActivity(Intent(action=android.intent.action.CHOOSER "
                      "extras={android.intent.extra.INTENT=Intent(action=android.intent.action."
                      "SEND type=text/plain extras={android.intent.extra.TEXT=I scored 123 in Duo "
                      "Hop}), android.intent.extra.TITLE=Share your score})) @main"}},
        ActivityCase{"shareTextWithTheSystemsTitle",
                     [](AndroidActivity& a) { return a.shareText("I scored 7 in Duo Hop"); },
                     {"Activity.startActivity(Intent(action=android.intent.action.CHOOSER "
                      "extras={android.intent.extra.INTENT=Intent(action=android.intent.action."
                      "SEND type=text/plain extras={android.intent.extra.TEXT=I scored 7 in Duo "
                      "Hop}), android.intent.extra.TITLE=null})) @main"}},
        // Android 8 and later: the strength as an amplitude of 1..255.
        ActivityCase{"vibrate",
                     [](AndroidActivity& a) { return a.vibrate(0.5f, 0.25); },
                     {"Activity.getSystemService(vibrator) @main",
                      "Vibrator.vibrate(oneShot 250 ms at 128) @main"}},
        ActivityCase{"launchActivity",
                     [](AndroidActivity& a) {
                         // The first name is the class whose static launchActivity method is
                         // called, the second the component which that method starts. Both are
                         // written with dots, unlike the names given to find().
                         return a.launchActivity("com.obru.mypluginone.ActivityLauncher",
                                                 "com.obru.mypluginone.NativeActivity");
                     },
                     {"Activity.startActivity(Intent(component=com.obru.mypluginone."
                      "NativeActivity)) @main"}},
        // The context is taken on the game's thread; the toast is made and shown on the UI
        // thread, with the duration read from Toast.LENGTH_SHORT (70 in the stand-in).
        ActivityCase{
            "makeToast",
            [](AndroidActivity& a) { return a.makeToast("Test Toast"); },
            {"Activity.getApplicationContext() @main",
             "Activity.runOnUiThread(com.duohop.game.NativeRunnable) @main",
             "Toast.makeText(application, Test Toast, 70) @ui", "Toast.show(Test Toast) @ui"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JniBridgeTest, BeforeAndroid8ABuzzHasNoAmplitude) {
    jclass version = find("android/os/Build$VERSION");
    jfieldID sdk = env->GetStaticFieldID(version, "SDK_INT", "I");
    // API level 25 is the last one before Android 8, which is 26. The field is static in a VM
    // shared by the whole process, so the change would reach later tests too.
    env->SetStaticIntField(version, sdk, 25);
    AndroidActivity activity(bridge);
    // 0.0001 seconds is a tenth of a millisecond and would be cut to 0 as a whole number; the
    // recorded call shows 1.
    const bool ok = activity.vibrate(1.0f, 0.0001);  // at least a millisecond
    // Put back before the checks, so that no failing check can leave the old level behind for the
    // next test.
    env->SetStaticIntField(version, sdk, 34);
    EXPECT_TRUE(ok);
    EXPECT_EQ(calls(),
              (Lines{"Activity.getSystemService(vibrator) @main", "Vibrator.vibrate(1) @main"}));
}

TEST_F(JniBridgeTest, TheDeviceStopsBuzzingAfterARefusalRatherThanLogEveryHop) {
    refuse("vibrate");
    AndroidDevice device(bridge);
    device.vibrate(0.3f, 0.02);
    // This second buzz must add neither a call nor a log line. The one recorded call is the
    // refused one, with 0.3 of 255, or 76.5, expected as 77, and 0.02 seconds as 20 ms.
    device.vibrate(0.3f, 0.02);
    EXPECT_EQ(calls(), (Lines{"Activity.getSystemService(vibrator) @main",
                              "Vibrator.vibrate(oneShot 20 ms at 77) @main"}));
    EXPECT_EQ(logged().size(), 1u);
}

TEST_F(JniBridgeTest, TheDeviceSaysWhetherTheShareSheetTookTheText) {
    AndroidDevice device(bridge);
    EXPECT_EQ(device.shareText("I scored 3 in Duo Hop"), ShareResult::Sheet);
    // Refused only after the first share went through, so the same device object gives both
    // results.
    refuse("startActivity");
    EXPECT_EQ(device.shareText("I scored 3 in Duo Hop"), ShareResult::Failed);
    // Both attempts count, because the refused startActivity is recorded as well.
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(JniBridgeTest, RunOnUiThreadRunsTheTaskOnceOnTheUiThreadNotTheCaller) {
    AndroidActivity activity(bridge);
    std::thread::id ranOn;
    int runs = 0;
    ASSERT_TRUE(activity.runOnUiThread([&] {
        ranOn = std::this_thread::get_id();
        ++runs;
    }));
    // The UI thread writes ranOn and runs through references to this test's locals. Waiting here
    // lets it finish before they are read and before they go out of scope.
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(calls(), Lines{"Activity.runOnUiThread(com.duohop.game.NativeRunnable) @main"});
}

// --- failures: logged, false, and the next call works ---

struct FailureCase {
    const char* name;
    const char* refused;  // a stand-in method that throws, or null
    bool withActivity;
    std::function<bool(AndroidActivity&)> call;
    // The whole line is compared: a prefix, the operation with its argument where it has one, and
    // then the reason. A change to the bridge's wording has to be made here too.
    const char* logLine;
};

class ActivityFailures : public JniBridgeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ActivityFailures, AreLoggedOnceAndReturnFalse) {
    const FailureCase& c = GetParam();
    if (c.refused) refuse(c.refused);
    // SetUp has already supplied an activity, so the case without one has to take it away again.
    if (!c.withActivity) useActivity(nullptr);
    AndroidActivity activity(bridge);
    EXPECT_FALSE(c.call(activity));
    EXPECT_EQ(logged(), Lines{c.logLine});
    // JNI allows hardly any calls while a Java exception is pending, so the bridge has to clear
    // the exception once it has read its text. One left behind would spoil the next call on this
    // thread.
    EXPECT_FALSE(env->ExceptionCheck());

    // Nothing is left behind: with an activity and nothing refused, a call goes through.
    staticVoid(recorder, "reset", "()V");
    useActivity(make("android/app/Activity"));
    // The result is dropped on purpose: this empties the recorder, so that the comparison below
    // sees the one call made after it.
    calls();
    // This is the same wrapper object that has just failed. In the NoActivity case it was built
    // while there was no activity, so it passes only if the activity is looked up at each call and
    // not kept from construction.
    EXPECT_TRUE(activity.moveTaskToBack());
    EXPECT_EQ(calls(), Lines{"Activity.moveTaskToBack(true) @main"});
}

// The cases fail at successive points: no activity at all, a class that is not found, a class
// without the method, and then methods that throw. In the last one the handover to the UI thread
// is what fails, so the line names runOnUiThread and not makeToast.
INSTANTIATE_TEST_SUITE_P(
    Jni, ActivityFailures,
    ::testing::Values(
        FailureCase{"NoActivity", nullptr, false,
                    [](AndroidActivity& a) { return a.moveTaskToBack(); },
                    "duohop: android: moveTaskToBack: no current activity"},
        FailureCase{"MissingClass", nullptr, true,
                    [](AndroidActivity& a) {
                        // Only the launcher class is missing here. The line names the component
                        // that was to be started as well as the class that was not found.
                        return a.launchActivity("com.obru.mypluginone.Missing",
                                                "com.obru.mypluginone.NativeActivity");
                    },
                    "duohop: android: launchActivity com.obru.mypluginone.NativeActivity: class "
                    "com.obru.mypluginone.Missing not found (java.lang.ClassNotFoundException: "
                    "com.obru.mypluginone.Missing)"},
        FailureCase{
            "MissingMethod", nullptr, true,
            [](AndroidActivity& a) { return a.launchActivity("duohop.test.WrongLauncher", "x.Y"); },
            "duohop: android: launchActivity x.Y: no static method "
            "launchActivity(Ljava/lang/String;Landroid/app/Activity;)V"},
        FailureCase{"ThrownByThePlugin", nullptr, true,
                    [](AndroidActivity& a) {
                        // Here the class and the method are both found and the Java code itself
                        // throws; the exception's class and message end up in the line.
                        return a.launchActivity("duohop.test.ThrowingLauncher", "x.Y");
                    },
                    "duohop: android: launchActivity x.Y: launchActivity(Ljava/lang/String;"
                    "Landroid/app/Activity;)V threw java.lang.SecurityException: not allowed to "
                    "start x.Y"},
        FailureCase{"NoAppToOpenTheLink", "startActivity", true,
                    [](AndroidActivity& a) { return a.openUrl("market://details?id=x"); },
                    "duohop: android: openUrl market://details?id=x: startActivity(Landroid/"
                    "content/Intent;)V threw java.lang.IllegalStateException: stand-in refused "
                    "startActivity"},
        FailureCase{"UiThreadRefused", "runOnUiThread", true,
                    [](AndroidActivity& a) { return a.makeToast("Test Toast"); },
                    "duohop: android: runOnUiThread: runOnUiThread(Ljava/lang/Runnable;)V threw "
                    "java.lang.IllegalStateException: stand-in refused runOnUiThread"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JniBridgeTest, AFailureOnTheUiThreadIsLoggedThere) {
    refuse("makeText");
    AndroidActivity activity(bridge);
    EXPECT_TRUE(activity.makeToast("Test Toast"));  // handed over; the UI thread fails later
    // The line is written by the UI thread after makeToast has returned. logged() waits for that
    // thread first; without the wait the log could still be empty.
    EXPECT_EQ(logged(),
              Lines{"duohop: android: makeToast (UI thread): makeText(Landroid/content/Context;"
                    "Ljava/lang/CharSequence;I)Landroid/widget/Toast; threw "
                    "java.lang.IllegalStateException: stand-in refused makeText"});
}

TEST_F(JniBridgeTest, ACallFromAThreadTheVmHasNotSeenAttachesIt) {
    AndroidActivity activity(bridge);
    bool ok = false;
    // The new thread uses only the wrapper, since the fixture's env is not valid on it. The
    // recorder then sees the thread as duohop-native, the name it carries in Java once the bridge
    // has attached it.
    std::thread([&] { ok = activity.moveTaskToBack(); }).join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(calls(), Lines{"Activity.moveTaskToBack(true) @duohop-native"});
}

TEST_F(JniBridgeTest, WithoutAVmEveryCallFailsQuietly) {
    bridge.attachVm(nullptr);
    AndroidActivity activity(bridge);
    const bool ok = activity.moveTaskToBack();
    // Given back before the checks, because later tests use the same bridge. The fixture's helpers
    // go on working in between, as they use env directly and not the bridge.
    bridge.attachVm(gVm);
    EXPECT_FALSE(ok);
    EXPECT_EQ(logged(), Lines{"duohop: android: moveTaskToBack: no Java VM on this thread"});
}

// --- the activity hands itself to the bridge ---

TEST_F(JniBridgeTest, TheGamesActivityHandsItselfOverAfterSdlsStartUpAndTakesItselfBack) {
    jclass cls = find("com/duohop/game/DuoHopActivity");
    // Binds the class's native methods to their C++ functions. It has to come before the hooks
    // run, since calling an unbound native method throws UnsatisfiedLinkError.
    ASSERT_TRUE(engine::jni::registerActivityNatives(env, cls));
    // Takes away the plain activity from SetUp, so that one found later can only have come from
    // onCreate.
    useActivity(nullptr);
    jmethodID onCreate = env->GetMethodID(cls, "onCreate", "(Landroid/os/Bundle;)V");
    jmethodID onDestroy = env->GetMethodID(cls, "onDestroy", "()V");
    auto lifecycle = [&](jobject activity, jmethodID hook) {
        // The null is onCreate's Bundle. onDestroy has no parameter, and the VM reads only as many
        // arguments as the method's signature names, so one lambda serves both hooks.
        env->CallVoidMethod(activity, hook, nullptr);
        ASSERT_FALSE(env->ExceptionCheck());
    };
    auto isCurrent = [&](jobject activity) {
        jobject current = bridge.activity(env);
        // Two references to one Java object may differ as pointers, so they are compared through
        // the VM and not with ==.
        const bool same = current && env->IsSameObject(current, activity);
        env->DeleteLocalRef(current);
        return same;
    };
    jobject first = make("com/duohop/game/DuoHopActivity");
    jobject second = make("com/duohop/game/DuoHopActivity");

    lifecycle(first, onCreate);
    EXPECT_TRUE(isCurrent(first));
    // A new activity replaces the first; the first one's late onDestroy must not drop it.
    lifecycle(second, onCreate);
    lifecycle(first, onDestroy);
    // onDestroy may clear the bridge only when the activity being destroyed is the current one.
    // Clearing it without that check would leave the game without an activity after a restart in
    // which the new one starts first.
    EXPECT_TRUE(isCurrent(second));
    AndroidActivity activity(bridge);
    EXPECT_TRUE(activity.moveTaskToBack());
    lifecycle(second, onDestroy);
    EXPECT_FALSE(bridge.hasActivity());
    // The SDLActivity lines show that the game's overrides still call SDL's own hooks, for both
    // activities.
    EXPECT_EQ(calls(), (Lines{"SDLActivity.onCreate @main", "SDLActivity.onCreate @main",
                              "SDLActivity.onDestroy @main", "Activity.moveTaskToBack(true) @main",
                              "SDLActivity.onDestroy @main"}));

    // SDL loads the game's library ("main") after SDL2 itself.
    auto libs = static_cast<jobjectArray>(env->CallObjectMethod(
        first, env->GetMethodID(cls, "getLibraries", "()[Ljava/lang/String;")));
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_EQ(env->GetArrayLength(libs), 2);
    auto last = static_cast<jstring>(env->GetObjectArrayElement(libs, 1));
    const char* chars = env->GetStringUTFChars(last, nullptr);
    EXPECT_STREQ(chars, "main");
    env->ReleaseStringUTFChars(last, chars);
}

// --- the games service ---

struct GamesCase {
    const char* name;
    // Method names with the result each is to report, set before the call is made.
    std::vector<std::pair<const char*, bool>> outcomes;
    std::function<void(AndroidGamesServices&, std::function<void(bool)>)> call;
    Lines expected;
    bool answer;
};

class GamesCalls : public JniBridgeTest, public ::testing::WithParamInterface<GamesCase> {};

TEST_P(GamesCalls, AnswerOnTheMainThreadWhenTheQueueIsDrained) {
    for (const auto& [method, ok] : GetParam().outcomes) outcome(method, ok);
    auto queue = std::make_shared<MainThreadQueue>();
    AndroidGamesServices games(bridge, queue);
    int answers = 0;
    // Starts as the opposite of the expected answer, so a callback that never ran cannot pass by
    // chance.
    bool answer = !GetParam().answer;
    std::thread::id answeredOn;
    GetParam().call(games, [&](bool ok) {
        ++answers;
        answer = ok;
        answeredOn = std::this_thread::get_id();
    });
    EXPECT_EQ(calls(), GetParam().expected);  // waits until the service thread has answered
    EXPECT_EQ(answers, 0) << "answered before the main thread drained its queue";
    // One request leaves one task, even in SignInDeclined, where two client calls are made before
    // the answer is known.
    EXPECT_EQ(queue->drain(), 1u);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, GetParam().answer);
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    EXPECT_EQ(logged(), Lines{});
}

// signIn is recorded on the service thread because it is called from the answer to
// isAuthenticated. The score of 5000000000 is above 2147483647, the largest 32-bit int, so
// narrowing it on the way to Java would change the recorded number. Progress of 100 becomes an
// unlock and progress of 0 a reveal.
INSTANTIATE_TEST_SUITE_P(
    Jni, GamesCalls,
    ::testing::Values(
        GamesCase{"SignedInAlready",
                  {{"isAuthenticated", true}},
                  [](auto& g, auto done) { g.authenticate(done); },
                  {"GamesSignInClient.isAuthenticated() @main"},
                  true},
        GamesCase{
            "SignInDeclined",
            {{"isAuthenticated", false}, {"signIn", false}},
            [](auto& g, auto done) { g.authenticate(done); },
            {"GamesSignInClient.isAuthenticated() @main", "GamesSignInClient.signIn() @service"},
            false},
        GamesCase{"ScoreWidenedTo64Bits",
                  {},
                  [](auto& g, auto done) { g.reportScore("CgkIdh0p0QEAIQAQ1a", 5000000000, done); },
                  {"LeaderboardsClient.submitScoreImmediate(CgkIdh0p0QEAIQAQ1a, 5000000000) @main"},
                  true},
        GamesCase{"ScoreRefusedByTheService",
                  {{"submitScoreImmediate", false}},
                  [](auto& g, auto done) { g.reportScore("CgkIdh0p0QEAIQAQ1a", 7, done); },
                  {"LeaderboardsClient.submitScoreImmediate(CgkIdh0p0QEAIQAQ1a, 7) @main"},
                  false},
        GamesCase{"FullProgressUnlocks",
                  {},
                  [](auto& g, auto done) { g.reportProgress("ach_one", 100.0, done); },
                  {"AchievementsClient.unlockImmediate(ach_one) @main"},
                  true},
        GamesCase{"NoProgressReveals",
                  {},
                  [](auto& g, auto done) { g.reportProgress("ach_one", 0.0, done); },
                  {"AchievementsClient.revealImmediate(ach_one) @main"},
                  true},
        GamesCase{"Increment",
                  {},
                  [](auto& g, auto done) { g.incrementAchievement("ach_two", 3, done); },
                  {"AchievementsClient.incrementImmediate(ach_two, 3) @main"},
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JniBridgeTest, SignInOutcomeIsWhatIsAuthenticatedReportsAfterTheDrain) {
    auto queue = std::make_shared<MainThreadQueue>();
    AndroidGamesServices games(bridge, queue);
    // A sign-in without a callback must still update the state that isAuthenticated() reports.
    games.authenticate(nullptr);
    settle();
    // The service has answered by now, but the state changes only in the queued task, so code on
    // the main thread does not see it flip before a drain.
    EXPECT_FALSE(games.isAuthenticated());
    queue->drain();
    EXPECT_TRUE(games.isAuthenticated());
}

TEST_F(JniBridgeTest, GamesScreensAndSetUpCallTheClientAndOpenItsScreen) {
    // Nothing drains this queue, so the screens must open without waiting for the main thread.
    AndroidGamesServices games(bridge, std::make_shared<MainThreadQueue>());
    games.initialize();
    EXPECT_EQ(calls(), (Lines{"Activity.getApplicationContext() @main",
                              "PlayGamesSdk.initialize(application) @main"}));
    games.showLeaderboards();
    // The client delivers the screen's intent later, on the service thread, and the screen is
    // started from there; hence the two different threads.
    EXPECT_EQ(calls(), (Lines{"LeaderboardsClient.getAllLeaderboardsIntent() @main",
                              "Activity.startActivityForResult(Intent(action=show.leaderboards), "
                              "17480) @service"}));
    games.showAchievements();
    EXPECT_EQ(calls(), (Lines{"AchievementsClient.getAchievementsIntent() @main",
                              "Activity.startActivityForResult(Intent(action=show.achievements), "
                              "17480) @service"}));
}

TEST_F(JniBridgeTest, AGamesCallThatCannotBeMadeIsAnsweredFalseThroughTheQueue) {
    auto queue = std::make_shared<MainThreadQueue>();
    AndroidGamesServices games(bridge, queue);
    std::vector<bool> answers;
    auto record = [&](bool ok) { answers.push_back(ok); };
    games.reportProgress("ach_one", 50.0, record);  // no percent in between on this service
    useActivity(nullptr);
    games.reportScore("CgkIdh0p0QEAIQAQ1a", 9, record);
    refuse("unlockImmediate");
    useActivity(make("android/app/Activity"));
    games.reportProgress("ach_one", 100.0, record);  // the client throws: caught in the glue
    // Even the calls that fail at once must not call back from inside the request; their answers
    // wait in the queue like any other.
    EXPECT_TRUE(answers.empty());
    settle();
    EXPECT_EQ(queue->drain(), 3u);
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false}));
    // Three refusals but two lines: the exception from unlockImmediate is caught on the Java side
    // and comes back as a plain false, so the bridge has nothing to log.
    EXPECT_EQ(logged(), (Lines{"duohop: android: games service: partial progress on ach_one has no "
                               "meaning on this service; use incrementAchievement",
                               "duohop: android: games service submitScore: no current activity"}));
}

TEST_F(JniBridgeTest, AnAnswerAfterTheQueueIsGoneIsDropped) {
    auto queue = std::make_shared<MainThreadQueue>();
    AndroidGamesServices games(bridge, queue);
    bool answered = false;
    games.reportScore("CgkIdh0p0QEAIQAQ1a", 1, [&](bool) { answered = true; });
    // The service thread may answer just before or just after this line. The callback must not run
    // in either case, as nobody drains the queue.
    queue.reset();  // the engine went away before the service answered
    // Lets the answer arrive before the check; otherwise the test could pass, and its locals be
    // gone, before the service had answered.
    settle();
    EXPECT_FALSE(answered);
}

}  // namespace
