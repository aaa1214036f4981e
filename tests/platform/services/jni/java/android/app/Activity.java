package android.app;

import android.content.Context;
import android.content.Intent;
import android.os.Bundle;
import duohop.test.Recorder;

/** Stand-in: records the calls the game makes; runOnUiThread posts to the "ui" thread. */
public class Activity extends Context {
    private static final Context APPLICATION = new Context("application");

    public Activity() {
        super("activity");
    }

    protected void onCreate(Bundle savedInstanceState) {}

    protected void onDestroy() {}

    public boolean moveTaskToBack(boolean nonRoot) {
        Recorder.call("moveTaskToBack", "Activity.moveTaskToBack(" + nonRoot + ")");
        return true;
    }

    public Context getApplicationContext() {
        Recorder.call("getApplicationContext", "Activity.getApplicationContext()");
        return APPLICATION;
    }

    public Object getSystemService(String name) {
        Recorder.call("getSystemService", "Activity.getSystemService(" + name + ")");
        return VIBRATOR_SERVICE.equals(name) ? new android.os.Vibrator() : null;
    }

    public final void runOnUiThread(Runnable action) {
        Recorder.call("runOnUiThread",
                "Activity.runOnUiThread(" + action.getClass().getName() + ")");
        Recorder.onUiThread(action);
    }

    public void startActivity(Intent intent) {
        Recorder.call("startActivity", "Activity.startActivity(" + intent + ")");
    }

    public void startActivityForResult(Intent intent, int requestCode) {
        Recorder.call("startActivityForResult",
                "Activity.startActivityForResult(" + intent + ", " + requestCode + ")");
    }
}
