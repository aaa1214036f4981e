package duohop.test;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * What the stand-in Android classes were asked, with the name of the thread that asked, and
 * how they answer: refused calls throw, service outcomes are configurable. Two daemon
 * threads play Android's UI thread ("ui") and a games-service thread ("service").
 */
public final class Recorder {
    private static final List<String> calls = new ArrayList<>();
    private static final Set<String> refused = new HashSet<>();
    private static final Map<String, Boolean> outcomes = new HashMap<>();
    private static final AtomicInteger inFlight = new AtomicInteger();
    private static final ExecutorService ui = thread("ui");
    private static final ExecutorService service = thread("service");

    private Recorder() {}

    private static ExecutorService thread(String name) {
        return Executors.newSingleThreadExecutor(r -> {
            Thread t = new Thread(r, name);
            t.setDaemon(true);
            return t;
        });
    }

    public static synchronized void reset() {
        calls.clear();
        refused.clear();
        outcomes.clear();
    }

    /** Records a call and throws if the test refused that method. */
    public static void call(String method, String description) {
        synchronized (Recorder.class) {
            calls.add(description + " @" + Thread.currentThread().getName());
            if (!refused.contains(method)) return;
        }
        throw new IllegalStateException("stand-in refused " + method);
    }

    public static synchronized String[] take() {
        String[] taken = calls.toArray(new String[0]);
        calls.clear();
        return taken;
    }

    public static synchronized void refuse(String method) {
        refused.add(method);
    }

    public static synchronized void outcome(String method, boolean ok) {
        outcomes.put(method, ok);
    }

    public static synchronized boolean outcomeOf(String method) {
        return outcomes.getOrDefault(method, true);
    }

    public static void onUiThread(Runnable r) {
        run(ui, r);
    }

    public static void onServiceThread(Runnable r) {
        run(service, r);
    }

    private static void run(ExecutorService on, Runnable r) {
        inFlight.incrementAndGet();
        on.execute(() -> {
            try {
                r.run();
            } finally {
                inFlight.decrementAndGet();
            }
        });
    }

    /** Waits (at most 10 s) until no posted work is left, work posted by that work included. */
    public static boolean settle() throws InterruptedException {
        for (int i = 0; i < 1000; ++i) {
            if (inFlight.get() == 0) return true;
            Thread.sleep(10);
        }
        return false;
    }
}
