package android.os;

import duohop.test.Recorder;

/** Stand-in: records each buzz. */
public class Vibrator {
    public void vibrate(long milliseconds) {
        Recorder.call("vibrate", "Vibrator.vibrate(" + milliseconds + ")");
    }

    public void vibrate(VibrationEffect effect) {
        Recorder.call("vibrate", "Vibrator.vibrate(" + effect + ")");
    }
}
