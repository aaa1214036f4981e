package com.duohop.game;

import android.app.Activity;
import android.os.Bundle;
import org.libsdl.app.SDLActivity;

/**
 * The game's activity: SDL's activity, which runs the native game on SDL's thread, plus the
 * hand-over of this activity to the native bridge once SDL has loaded the game's library.
 */
public class DuoHopActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        // SDL2 first: the game's library ("main", holding SDL_main) links against it.
        return new String[] {"SDL2", "main"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        try {
            nativeSetActivity(this);
        } catch (UnsatisfiedLinkError e) {
            // The libraries did not load: SDL shows its own error and ends the activity.
        }
    }

    @Override
    protected void onDestroy() {
        try {
            nativeClearActivity(this);
        } catch (UnsatisfiedLinkError e) {
            // Never handed over.
        }
        super.onDestroy();
    }

    private static native void nativeSetActivity(Activity activity);

    private static native void nativeClearActivity(Activity activity);
}
