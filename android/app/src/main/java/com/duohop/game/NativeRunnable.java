package com.duohop.game;

/**
 * A native task run once by whichever thread runs this runnable (Android's UI thread, through
 * Activity.runOnUiThread). The handle belongs to the native side until the task has run or
 * been cancelled.
 */
public final class NativeRunnable implements Runnable {
    private long handle;

    public NativeRunnable(long handle) {
        this.handle = handle;
    }

    @Override
    public void run() {
        long task = take();
        if (task != 0) nativeRun(task);
    }

    /** Gives the task back to the native side; false once it has run. */
    public boolean cancel() {
        return take() != 0;
    }

    private synchronized long take() {
        long task = handle;
        handle = 0;
        return task;
    }

    private static native void nativeRun(long handle);
}
