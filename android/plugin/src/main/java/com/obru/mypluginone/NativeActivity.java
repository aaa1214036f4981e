package com.obru.mypluginone;

import android.app.Activity;
import android.os.Bundle;
import android.view.Gravity;
import android.widget.TextView;

/** The plug-in's demonstration screen: one line of text; the back key returns to the game. */
public final class NativeActivity extends Activity {
    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        TextView text = new TextView(this);
        text.setText("Opened by the game's plug-in. Press back to return.");
        text.setGravity(Gravity.CENTER);
        setContentView(text);
    }
}
