package com.google.android.gms.games;

import android.content.Context;
import duohop.test.Recorder;

/** Stand-in of the games client's set-up. */
public final class PlayGamesSdk {
    public static void initialize(Context context) {
        Recorder.call("initialize", "PlayGamesSdk.initialize(" + context + ")");
    }
}
