package android.widget;

import android.content.Context;
import duohop.test.Recorder;

/** Stand-in: records makeText and show. */
public class Toast {
    // Not Android's values (0 and 1): the test sees that the duration was read from the field.
    public static final int LENGTH_SHORT = 70;
    public static final int LENGTH_LONG = 71;

    private final CharSequence text;

    private Toast(CharSequence text) {
        this.text = text;
    }

    public static Toast makeText(Context context, CharSequence text, int duration) {
        Recorder.call("makeText",
                "Toast.makeText(" + context + ", " + text + ", " + duration + ")");
        return new Toast(text);
    }

    public void show() {
        Recorder.call("show", "Toast.show(" + text + ")");
    }
}
