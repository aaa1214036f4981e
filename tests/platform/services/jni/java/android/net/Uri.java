package android.net;

import duohop.test.Recorder;

/** Stand-in: a parsed link. */
public final class Uri {
    private final String text;

    private Uri(String text) {
        this.text = text;
    }

    public static Uri parse(String uriString) {
        Recorder.call("parse", "Uri.parse(" + uriString + ")");
        return new Uri(uriString);
    }

    @Override
    public String toString() {
        return text;
    }
}
