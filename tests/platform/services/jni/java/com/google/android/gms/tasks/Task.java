package com.google.android.gms.tasks;

import duohop.test.Recorder;

/** Stand-in: a finished task whose listeners run later on the "service" thread. */
public class Task<TResult> {
    private final boolean successful;
    private final TResult result;

    public Task(boolean successful, TResult result) {
        this.successful = successful;
        this.result = result;
    }

    public boolean isSuccessful() {
        return successful;
    }

    public TResult getResult() {
        if (!successful) throw new IllegalStateException("the task failed");
        return result;
    }

    public Task<TResult> addOnCompleteListener(OnCompleteListener<TResult> listener) {
        Recorder.onServiceThread(() -> listener.onComplete(this));
        return this;
    }

    public Task<TResult> addOnSuccessListener(OnSuccessListener<? super TResult> listener) {
        if (successful) Recorder.onServiceThread(() -> listener.onSuccess(result));
        return this;
    }
}
