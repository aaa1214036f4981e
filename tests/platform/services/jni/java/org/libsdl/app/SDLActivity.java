package org.libsdl.app;

import android.app.Activity;
import android.os.Bundle;
import duohop.test.Recorder;

/** Stand-in for SDL's activity: the members the game's activity overrides and calls. */
public class SDLActivity extends Activity {
    protected String[] getLibraries() {
        return new String[] {"SDL2", "main"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        Recorder.call("onCreate", "SDLActivity.onCreate");
    }

    @Override
    protected void onDestroy() {
        Recorder.call("onDestroy", "SDLActivity.onDestroy");
    }
}
