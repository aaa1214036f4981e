package com.google.android.gms.tasks;

/** Stand-in of the games client's completion listener. */
public interface OnCompleteListener<TResult> {
    void onComplete(Task<TResult> task);
}
