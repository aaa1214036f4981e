package android.os;

/** Stand-in: the saved state handed to onCreate. */
public final class Bundle {}
