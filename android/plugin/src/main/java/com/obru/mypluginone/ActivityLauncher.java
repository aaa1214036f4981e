package com.obru.mypluginone;

import android.app.Activity;
import android.content.Intent;

/** The game's Android plug-in: opens one of its activities, named by class, from the game's. */
public final class ActivityLauncher {
    private ActivityLauncher() {}

    public static void launchActivity(String activityClassName, Activity from) {
        Intent intent = new Intent();
        intent.setClassName(from, activityClassName);
        from.startActivity(intent);
    }
}
