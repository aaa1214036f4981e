package com.google.android.gms.games;

import android.content.Intent;
import com.google.android.gms.tasks.Task;
import duohop.test.Recorder;

/** Stand-in of the leaderboards client. */
public class LeaderboardsClient {
    public Task<Void> submitScoreImmediate(String leaderboardId, long score) {
        Recorder.call("submitScoreImmediate",
                "LeaderboardsClient.submitScoreImmediate(" + leaderboardId + ", " + score + ")");
        return new Task<>(Recorder.outcomeOf("submitScoreImmediate"), null);
    }

    public Task<Intent> getAllLeaderboardsIntent() {
        Recorder.call("getAllLeaderboardsIntent", "LeaderboardsClient.getAllLeaderboardsIntent()");
        return new Task<>(Recorder.outcomeOf("getAllLeaderboardsIntent"),
                new Intent("show.leaderboards"));
    }
}
