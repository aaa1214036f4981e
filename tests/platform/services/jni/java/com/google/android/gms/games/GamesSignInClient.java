package com.google.android.gms.games;

import com.google.android.gms.tasks.Task;
import duohop.test.Recorder;

/** Stand-in of the sign-in client; outcomes come from the Recorder. */
public class GamesSignInClient {
    public Task<AuthenticationResult> isAuthenticated() {
        return answer("isAuthenticated");
    }

    public Task<AuthenticationResult> signIn() {
        return answer("signIn");
    }

    private static Task<AuthenticationResult> answer(String method) {
        Recorder.call(method, "GamesSignInClient." + method + "()");
        return new Task<>(true, new AuthenticationResult(Recorder.outcomeOf(method)));
    }
}
