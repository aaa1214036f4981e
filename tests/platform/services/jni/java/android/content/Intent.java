package android.content;

import android.net.Uri;
import java.util.Map;
import java.util.TreeMap;

/** Stand-in: an intent that describes itself. Constants carry Android's values. */
public class Intent {
    public static final String ACTION_VIEW = "android.intent.action.VIEW";
    public static final String ACTION_SEND = "android.intent.action.SEND";
    public static final String ACTION_CHOOSER = "android.intent.action.CHOOSER";
    public static final String EXTRA_TEXT = "android.intent.extra.TEXT";
    public static final String EXTRA_INTENT = "android.intent.extra.INTENT";
    public static final String EXTRA_TITLE = "android.intent.extra.TITLE";

    private String action;
    private Uri data;
    private String type;
    private String component;
    private final Map<String, String> extras = new TreeMap<>();

    public Intent() {}

    public Intent(String action) {
        this.action = action;
    }

    public Intent(String action, Uri uri) {
        this.action = action;
        this.data = uri;
    }

    public static Intent createChooser(Intent target, CharSequence title) {
        Intent chooser = new Intent(ACTION_CHOOSER);
        chooser.extras.put(EXTRA_INTENT, target.toString());
        chooser.extras.put(EXTRA_TITLE, String.valueOf(title));
        return chooser;
    }

    public Intent setType(String type) {
        this.type = type;
        return this;
    }

    public Intent putExtra(String name, String value) {
        extras.put(name, value);
        return this;
    }

    public Intent setClassName(Context packageContext, String className) {
        component = className;
        return this;
    }

    @Override
    public String toString() {
        StringBuilder s = new StringBuilder("Intent(");
        if (action != null) s.append("action=").append(action).append(' ');
        if (data != null) s.append("data=").append(data).append(' ');
        if (type != null) s.append("type=").append(type).append(' ');
        if (component != null) s.append("component=").append(component).append(' ');
        if (!extras.isEmpty()) s.append("extras=").append(extras).append(' ');
        if (s.charAt(s.length() - 1) == ' ') s.setLength(s.length() - 1);
        return s.append(')').toString();
    }
}
