package duohop.test;

import android.app.Activity;

/** A plug-in class whose launchActivity throws. */
public final class ThrowingLauncher {
    public static void launchActivity(String activityClassName, Activity from) {
        throw new SecurityException("not allowed to start " + activityClassName);
    }
}
