package com.google.android.gms.tasks;

/** Stand-in of the games client's success listener. */
public interface OnSuccessListener<TResult> {
    void onSuccess(TResult result);
}
