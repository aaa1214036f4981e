#pragma once
/// The command line of both drivers (windowed and headless), parsed into one Options value.
/// Parsing checks each value and the combinations that make no sense, and opens no file;
/// `openPreferences` then turns the preference options into a store, so both drivers treat
/// a bad preference path alike.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/prefs/PrefStore.h"

namespace engine {

/// Exit statuses of both drivers.
constexpr int kExitOk = 0;
constexpr int kExitRunFailed = 1;  ///< the run could not finish (a dump could not be written, ...)
constexpr int kExitUsage = 2;      ///< bad arguments or a bad script
constexpr int kExitSetup = 3;      ///< missing assets or an unusable preference file

struct Options {
    bool help = false;
    bool version = false;
    /// Run without a window (also implied by --autoplay).
    bool headless = false;

    // --- both drivers ---
    uint32_t seed = 1;
    /// --seed was given: a live session plays it rather than the day's seed.
    bool seedGiven = false;
    /// Folder of the generated assets; the caller puts its compiled-in default here.
    std::string assetsDir;
    /// Preference database; empty: the driver's default (see `openPreferences`).
    std::string prefsPath;
    /// Screen size in pixels; 0: the driver's default (headless 1080 × 1920).
    int width = 0;
    int height = 0;
    /// Seconds of virtual time per frame (headless; a windowed driver may use it for
    /// reproducible recordings).
    double dt = 1.0 / 60.0;
    /// Run length: at most one of the two is set; neither means 10 s.
    std::optional<double> seconds;
    std::optional<uint64_t> frames;
    std::string scriptPath;
    /// State dump written at the end of the run.
    std::string dumpPath;
    /// Replay file written when the run ends (--record).
    std::string recordPath;
    /// Replay file to play instead of live input (--replay); its seed and frames rule.
    std::string replayPath;
    /// Headless --replay: one line per frame with the hash of its state / the fields of the
    /// last frame's state (the cross-target check).
    std::string frameHashesPath;
    std::string frameFieldsPath;
    /// The player declines the games service's sign-in at start-up.
    bool signedOut = false;
    /// The score server (--server): an http:// or https:// address, kept as the setting
    /// for later launches; "off" forgets the setting; unset: the setting, if any.
    std::optional<std::string> serverUrl;

    // --- built-in player (headless) ---
    bool autoplay = false;
    std::string autoplayMode = "perfect";  ///< "perfect" or "human"
    int runs = 1;
    double runSeconds = 600.0;  ///< game seconds of play after which a run counts as survived

    // --- window only ---
    bool fullscreen = false;
    std::string fontPath;        ///< empty: the driver's default font
    std::string screenshotPath;  ///< PNG written by the windowed driver
    /// "low" or "high" forces the drawing quality; empty: the stored choice, lowered
    /// automatically when the window cannot keep up with the display.
    std::string quality;
    /// --ghost on|off: show the best run's ghost from now on (kept); unset: as it was kept.
    std::optional<bool> ghost;

    static constexpr double kDefaultSeconds = 10.0;

    /// Frames of a scripted run: --frames, or --seconds (default 10) divided by dt.
    uint64_t runFrames() const;
    /// --width/--height where given, else `fallback` (each axis on its own).
    Vec2 screenSize(Vec2 fallback) const;
};

struct OptionsResult {
    bool ok = false;
    Options options;
    std::string error;  ///< one line, no program name, no newline; set when !ok
};

/// Parses the arguments after the program name. Values come from `defaults` unless given.
/// Both `--name value` and `--name=value` are accepted; `--autoplay` takes its mode only as
/// `--autoplay=MODE`.
OptionsResult parseOptions(const std::vector<std::string>& args, const Options& defaults = {});

/// The games client's score file beside the preference file `prefsPath`: `prefs.db` →
/// `prefs.scores.db` (the extension kept, or `.db` added).
std::string scoresPathFor(const std::string& prefsPath);
/// The ghost's file beside the preference file: `prefs.db` → `prefs.ghost` (the extension
/// replaced, or `.ghost` added).
std::string ghostPathFor(const std::string& prefsPath);

/// The --help text (several lines, ends with a newline), showing the defaults.
std::string usage(const std::string& program, const Options& defaults);

/// Where preferences go when --prefs is not given.
enum class PrefsDefault {
    Memory,    ///< a fresh in-memory store (headless: runs are reproducible)
    UserFile,  ///< the platform's per-user file; memory with one warning if unusable
};

/// What an explicit --prefs path that cannot hold a database leads to.
enum class UnusablePrefs {
    Refuse,          ///< an error: the run does not start (headless)
    PlayFromMemory,  ///< one warning, then play with preferences in memory (the window)
};

struct PrefsResult {
    std::unique_ptr<PrefStore> store;  ///< null exactly when `error` is set
    std::string path;   ///< the database file in use; empty when preferences live in memory
    std::string error;  ///< one line, no program name: an explicit --prefs could not be used
};

/// Opens the preference store the options ask for. The default per-user file falling back to
/// memory only warns, once, on `warn`. An explicit --prefs is the user's own file: one that is
/// not an SQLite database at all is refused and left untouched, whatever `onUnusable` says
/// (a damaged SQLite file is still moved aside); one that cannot be used is handled as
/// `onUnusable` says. Never throws.
/// `userFile` is the platform's per-user file for PrefsDefault::UserFile (unset: the XDG
/// path of `defaultPrefPath()`; empty: there is none, preferences stay in memory, the warning
/// gives `userFileError` (the platform's own words) and the store's `saveFailure` says "no
/// per-user folder", so the save notice shows).
PrefsResult openPreferences(const Options& options, PrefsDefault whenUnset, std::ostream& warn,
                            UnusablePrefs onUnusable = UnusablePrefs::Refuse,
                            const std::optional<std::string>& userFile = std::nullopt,
                            const std::string& userFileError = {});

}  // namespace engine
