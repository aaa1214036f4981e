package duohop.test;

/** A plug-in class whose launchActivity has another signature. */
public final class WrongLauncher {
    public static void launchActivity(String activityClassName) {
        Recorder.call("launchActivity", "WrongLauncher.launchActivity(" + activityClassName + ")");
    }
}
