package android.os;

/** Stand-in: a one-shot buzz that describes itself. */
public final class VibrationEffect {
    private final long milliseconds;
    private final int amplitude;

    private VibrationEffect(long milliseconds, int amplitude) {
        this.milliseconds = milliseconds;
        this.amplitude = amplitude;
    }

    public static VibrationEffect createOneShot(long milliseconds, int amplitude) {
        return new VibrationEffect(milliseconds, amplitude);
    }

    @Override
    public String toString() {
        return "oneShot " + milliseconds + " ms at " + amplitude;
    }
}
