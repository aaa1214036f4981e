package com.google.android.gms.games;

import android.content.Intent;
import com.google.android.gms.tasks.Task;
import duohop.test.Recorder;

/** Stand-in of the achievements client. */
public class AchievementsClient {
    public Task<Void> unlockImmediate(String id) {
        return answer("unlockImmediate", "AchievementsClient.unlockImmediate(" + id + ")");
    }

    public Task<Void> revealImmediate(String id) {
        return answer("revealImmediate", "AchievementsClient.revealImmediate(" + id + ")");
    }

    public Task<Boolean> incrementImmediate(String id, int numSteps) {
        Recorder.call("incrementImmediate",
                "AchievementsClient.incrementImmediate(" + id + ", " + numSteps + ")");
        return new Task<>(Recorder.outcomeOf("incrementImmediate"), Boolean.FALSE);
    }

    public Task<Intent> getAchievementsIntent() {
        Recorder.call("getAchievementsIntent", "AchievementsClient.getAchievementsIntent()");
        return new Task<>(Recorder.outcomeOf("getAchievementsIntent"),
                new Intent("show.achievements"));
    }

    private static Task<Void> answer(String method, String description) {
        Recorder.call(method, description);
        return new Task<>(Recorder.outcomeOf(method), null);
    }
}
