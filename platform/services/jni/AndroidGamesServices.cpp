/*
 * Turns score, achievement and sign-in requests into static calls on a Java class and brings the
 * outcomes back to the main-thread queue. A request that expects an answer is packed with its
 * callback into a heap object whose address travels to Java as a jlong; Java hands it back to
 * nativeResult, which takes ownership and posts the callback. When the call cannot be made, the
 * same posting step reports false. Java must answer a token at most once, since the answer frees
 * the object.
 */
#include "platform/services/jni/AndroidGamesServices.h"

#include <cstdint>
#include <utility>

#include "platform/services/jni/JniBridge.h"

namespace engine::jni {

namespace {

/// What a token handed to Java points at; freed when Java answers, or here when the call
/// could not be made.
struct Pending {
    // Held weakly so that a token still out in Java does not keep the queue alive.
    std::weak_ptr<MainThreadQueue> queue;
    std::function<void(bool)> done;
};

// Consumes the token: it is freed on return whether or not anything was posted. A null token, an
// empty callback and an expired queue each end here without a post. The callback is moved into the
// queued job, so it outlives the token.
void answer(std::unique_ptr<Pending> pending, bool ok) {
    if (!pending || !pending->done) return;
    if (auto queue = pending->queue.lock())
        queue->post([done = std::move(pending->done), ok] { done(ok); });
}

// Reverses the casts made in callWithToken and takes over the ownership released there. A token of
// 0 becomes a null pointer, which answer ignores.
void JNICALL nativeResult(JNIEnv*, jclass, jlong token, jboolean ok) {
    answer(std::unique_ptr<Pending>(reinterpret_cast<Pending*>(static_cast<intptr_t>(token))),
           ok == JNI_TRUE);
}

/// Resolves the glue class, with its native answer method registered, or fails the call.
jclass glueClass(Call& call) {
    jclass cls = call.findClass(AndroidGamesServices::kGlueClass);
    if (!call) return nullptr;
    // "(JZ)V" mirrors the last two parameters of nativeResult, a jlong and a jboolean. Change them
    // together: the cast to void* hides a mismatch from the compiler.
    static const JNINativeMethod natives[] = {{const_cast<char*>("nativeResult"),
                                               const_cast<char*>("(JZ)V"),
                                               reinterpret_cast<void*>(&nativeResult)}};
    // Registered before the class is returned, so Java code reached through it can already call
    // nativeResult.
    if (!call.bridge().registerNatives(call.env(), cls, AndroidGamesServices::kGlueClass, natives,
                                       1)) {
        call.fail("cannot register the native method of GamesBridge");
        return nullptr;
    }
    return cls;
}

/// Runs `invoke` (a static call of the glue that takes a token last) with a token for `done`;
/// answers false at once when the call cannot be made.
template <class Invoke>
void callWithToken(Bridge& bridge, const std::weak_ptr<MainThreadQueue>& queue, const char* method,
                   std::function<void(bool)> done, Invoke invoke) {
    auto pending = std::make_unique<Pending>(Pending{queue, std::move(done)});
    Call call(bridge, std::string("games service ") + method);
    jobject activity = call.activity();
    jclass cls = glueClass(call);
    // Runs even if the activity or class lookup failed, because the Call methods skip their work
    // once the call has failed. The token is lent as a raw pointer until the outcome is known.
    invoke(call, cls, activity, static_cast<jlong>(reinterpret_cast<intptr_t>(pending.get())));
    // Java may already have answered on another thread and freed the object, so it must not be
    // dereferenced here; release() only gives up the pointer.
    if (call)
        pending.release();  // Java answers through nativeResult
    else
        answer(std::move(pending), false);
}

/// Calls a glue method that takes only the activity; the service's answer is not used.
void callWithActivity(Bridge& bridge, const char* method) {
    Call call(bridge, std::string("games service ") + method);
    jobject activity = call.activity();
    call.callStaticVoid(glueClass(call), method, "(Landroid/app/Activity;)V", activity);
}

}  // namespace

AndroidGamesServices::AndroidGamesServices(Bridge& bridge,
                                           std::shared_ptr<MainThreadQueue> mainThread)
    : bridge_(bridge), mainThread_(std::move(mainThread)) {}

void AndroidGamesServices::initialize() {
    callWithActivity(bridge_, "initialize");
}

void AndroidGamesServices::authenticate(std::function<void(bool)> done) {
    // The answer may be drained after this object is gone, so the callback shares ownership of the
    // flag instead of capturing `this`.
    std::shared_ptr<bool> flag = authenticated_;
    auto record = [flag, done = std::move(done)](bool ok) {
        *flag = ok;
        // The wrapper itself is never empty, so the test in answer cannot catch an empty `done`;
        // the flag is recorded either way.
        if (done) done(ok);
    };
    callWithToken(bridge_, mainThread_, "authenticate", std::move(record),
                  [](Call& c, jclass cls, jobject activity, jlong token) {
                      c.callStaticVoid(cls, "authenticate", "(Landroid/app/Activity;J)V", activity,
                                       token);
                  });
}

void AndroidGamesServices::reportScore(const std::string& leaderboardId, int64_t score,
                                       std::function<void(bool)> done) {
    callWithToken(bridge_, mainThread_, "submitScore", std::move(done),
                  [&](Call& c, jclass cls, jobject activity, jlong token) {
                      // Score and token are both J, so swapping them would still match the
                      // signature and give Java a wrong pointer.
                      c.callStaticVoid(cls, "submitScore",
                                       "(Landroid/app/Activity;Ljava/lang/String;JJ)V", activity,
                                       c.string(leaderboardId), static_cast<jlong>(score), token);
                  });
}

void AndroidGamesServices::reportProgress(const std::string& achievementId, double percent,
                                          std::function<void(bool)> done) {
    // 100 gives "unlock", 0 gives "reveal", and 40 gives null and is refused below; NaN fails both
    // comparisons and is refused too.
    const char* method = percent >= 100.0 ? "unlock" : percent <= 0.0 ? "reveal" : nullptr;
    if (!method) {
        bridge_.log("duohop: android: games service: partial progress on " + achievementId +
                    " has no meaning on this service; use incrementAchievement");
        answer(std::make_unique<Pending>(Pending{mainThread_, std::move(done)}), false);
        return;
    }
    callWithToken(bridge_, mainThread_, method, std::move(done),
                  [&](Call& c, jclass cls, jobject activity, jlong token) {
                      c.callStaticVoid(cls, method, "(Landroid/app/Activity;Ljava/lang/String;J)V",
                                       activity, c.string(achievementId), token);
                  });
}

void AndroidGamesServices::incrementAchievement(const std::string& achievementId, int steps,
                                                std::function<void(bool)> done) {
    callWithToken(bridge_, mainThread_, "increment", std::move(done),
                  [&](Call& c, jclass cls, jobject activity, jlong token) {
                      // The casts matter: jarg picks the jvalue member from the C++ type, and
                      // nothing converts an argument to fit the signature string.
                      c.callStaticVoid(cls, "increment",
                                       "(Landroid/app/Activity;Ljava/lang/String;IJ)V", activity,
                                       c.string(achievementId), static_cast<jint>(steps), token);
                  });
}

void AndroidGamesServices::showLeaderboards() {
    callWithActivity(bridge_, "showLeaderboards");
}

void AndroidGamesServices::showAchievements() {
    callWithActivity(bridge_, "showAchievements");
}

void AndroidGamesServices::loadTopScores(const std::string&, int, ScoresDone done) {
    if (!done) return;
    if (auto queue = mainThread_.lock()) queue->post([done = std::move(done)] { done(false, {}); });
}

}  // namespace engine::jni
