package android.content;

/** Stand-in: a named context. */
public class Context {
    public static final String VIBRATOR_SERVICE = "vibrator";

    private final String name;

    public Context(String name) {
        this.name = name;
    }

    @Override
    public String toString() {
        return name;
    }
}
