package com.duohop.game;

import android.app.Activity;
import android.content.Intent;
import com.google.android.gms.games.GamesSignInClient;
import com.google.android.gms.games.PlayGames;
import com.google.android.gms.games.PlayGamesSdk;
import com.google.android.gms.tasks.Task;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * The games-service calls of the native game. Each call that has an outcome takes a native
 * token and answers it exactly once through nativeResult, on whichever thread the service
 * answers; the native side moves the answer to the game's own thread. Nothing here throws
 * back into native code: a failure is answered as false.
 */
public final class GamesBridge {
    private static final int SERVICE_SCREEN_REQUEST = 0x4448;

    private GamesBridge() {}

    public static void initialize(Activity activity) {
        PlayGamesSdk.initialize(activity.getApplicationContext());
    }

    /** The service signs a known player in by itself at launch; otherwise ask the player once. */
    public static void authenticate(Activity activity, long token) {
        Answer answer = new Answer(token);
        try {
            GamesSignInClient client = PlayGames.getGamesSignInClient(activity);
            client.isAuthenticated().addOnCompleteListener(known -> {
                if (known.isSuccessful() && known.getResult().isAuthenticated()) {
                    answer.send(true);
                    return;
                }
                try {
                    client.signIn().addOnCompleteListener(asked -> answer.send(
                            asked.isSuccessful() && asked.getResult().isAuthenticated()));
                } catch (RuntimeException | LinkageError e) {
                    answer.send(false);
                }
            });
        } catch (RuntimeException | LinkageError e) {
            answer.send(false);
        }
    }

    public static void submitScore(
            Activity activity, String leaderboardId, long score, long token) {
        answerWhenDone(token, () -> PlayGames.getLeaderboardsClient(activity)
                                            .submitScoreImmediate(leaderboardId, score));
    }

    public static void unlock(Activity activity, String achievementId, long token) {
        answerWhenDone(token,
                () -> PlayGames.getAchievementsClient(activity).unlockImmediate(achievementId));
    }

    public static void reveal(Activity activity, String achievementId, long token) {
        answerWhenDone(token,
                () -> PlayGames.getAchievementsClient(activity).revealImmediate(achievementId));
    }

    public static void increment(Activity activity, String achievementId, int steps, long token) {
        answerWhenDone(token, () -> PlayGames.getAchievementsClient(activity)
                                            .incrementImmediate(achievementId, steps));
    }

    public static void showLeaderboards(Activity activity) {
        show(activity, PlayGames.getLeaderboardsClient(activity).getAllLeaderboardsIntent());
    }

    public static void showAchievements(Activity activity) {
        show(activity, PlayGames.getAchievementsClient(activity).getAchievementsIntent());
    }

    private static void show(Activity activity, Task<Intent> screen) {
        screen.addOnSuccessListener(
                intent -> activity.startActivityForResult(intent, SERVICE_SCREEN_REQUEST));
    }

    /** Answers the token with whether the task that `call` starts succeeds. */
    private static void answerWhenDone(long token, TaskCall call) {
        Answer answer = new Answer(token);
        try {
            call.start().addOnCompleteListener(done -> answer.send(done.isSuccessful()));
        } catch (RuntimeException | LinkageError e) {
            answer.send(false);
        }
    }

    /** Starts a service task (java.util.function is not on every Android version we run on). */
    private interface TaskCall {
        Task<?> start();
    }

    /** Sends a token's answer at most once, whatever the service does. */
    private static final class Answer {
        private final long token;
        private final AtomicBoolean sent = new AtomicBoolean();

        Answer(long token) {
            this.token = token;
        }

        void send(boolean ok) {
            if (sent.compareAndSet(false, true)) nativeResult(token, ok);
        }
    }

    private static native void nativeResult(long token, boolean ok);
}
