package com.google.android.gms.games;

import android.app.Activity;

/** Stand-in of the games client's entry point. */
public final class PlayGames {
    public static GamesSignInClient getGamesSignInClient(Activity activity) {
        return new GamesSignInClient();
    }

    public static LeaderboardsClient getLeaderboardsClient(Activity activity) {
        return new LeaderboardsClient();
    }

    public static AchievementsClient getAchievementsClient(Activity activity) {
        return new AchievementsClient();
    }
}
