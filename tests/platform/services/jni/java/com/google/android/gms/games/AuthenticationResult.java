package com.google.android.gms.games;

/** Stand-in of a sign-in outcome. */
public final class AuthenticationResult {
    private final boolean authenticated;

    public AuthenticationResult(boolean authenticated) {
        this.authenticated = authenticated;
    }

    public boolean isAuthenticated() {
        return authenticated;
    }
}
