package android.os;

/** Stand-in: the system's version, which a test may change (final on Android). */
public final class Build {
    public static final class VERSION {
        public static int SDK_INT = 34;
    }
}
