/*
 * Turns the command line into an Options value, writes the help text, and opens the preference
 * store that those options lead to. One table of option entries drives both the parsing and the
 * option list in the help: parseOptions finds the entry for an argument and calls its function,
 * which checks the value, stores it and may mark it as typed in a Given. Once all arguments are
 * read, checkCombinations applies the rules that span several options and may itself switch on
 * headless mode. The Options methods then derive the frame count and screen size from the result.
 * openPreferences chooses between a store in memory, the per-user file and the --prefs file, and
 * the last two functions build the paths of files kept beside that database.
 */
#include "platform/app/Options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <string_view>

#include "platform/core/FromChars.h"
#include "platform/io/PrintableText.h"
#include "platform/io/WarnOnce.h"
#include "platform/prefs/PrefPath.h"
#include "platform/prefs/sqlite/SqlitePrefStore.h"

namespace engine {

namespace {

constexpr double kMaxSeconds = 1.0e7;  // about four months of game time
// Too large for 32 bits. It caps --frames directly and also the quotient of --seconds and --dt,
// which keeps the cast in Options::runFrames within the range of uint64_t.
constexpr uint64_t kMaxFrames = 10'000'000'000ULL;
// The limits on seconds, frames, runs and pixels are also written out as text in the messages of
// the option table, so a change here needs the same change there.
constexpr int kMaxRuns = 1'000'000;
constexpr int kMaxPixels = 16384;
/// Longest part of an option value quoted in a message.
constexpr size_t kValueMax = 80;

// Succeeds only when the whole text is one number that fits T: from_chars takes no leading space
// or plus sign, reports overflow through `ec`, and stops early on trailing text. For "12x" it has
// already stored 12 when the end check fails, so callers must go by the return value and not by
// `out`.
template <class T>
bool parseInteger(std::string_view text, T& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Same whole-text rule as parseInteger. The finite check matters to the callers: a NaN would pass
// range tests such as `s < 0.0 || s > kMaxSeconds`, because every ordered comparison with NaN is
// false.
bool parseReal(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = fromChars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

/// A number, or a fraction `A/B` of two numbers (so `--dt 1/60` reads as written).
bool parseRealOrFraction(std::string_view text, double& out) {
    // Splits at the first slash: "1/60" gives 1 and 60, stored as 0.01666... In "1/2/3" the second
    // part is "2/3", which is not a plain number, so the text is refused.
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return parseReal(text, out);
    double num = 0.0, den = 0.0;
    if (!parseReal(text.substr(0, slash), num) || !parseReal(text.substr(slash + 1), den))
        return false;
    // Catches 0/0 and x/0 before the division. The finite check after it is still needed, since
    // two finite numbers can overflow: 1e300/1e-300 has no finite double.
    if (den == 0.0) return false;
    out = num / den;
    return std::isfinite(out);
}

// Marks options that were typed, for the rules in checkCombinations. The values in Options cannot
// tell this alone: a run count of 1 looks the same whether it is the default or came from `--runs
// 1`.
struct Given {
    bool seconds = false, frames = false, runs = false, runSeconds = false, script = false;
    bool fullscreen = false, font = false, screenshot = false, quality = false;
    bool replay = false;
};

// Whether an option must have a value. --autoplay is listed as None although it accepts `=MODE`;
// parseOptions treats it by name before it looks at this field.
enum class Arg { None, Required };

// One row of the option table. The text views point at string literals, so they stay valid for the
// whole program. `valueName` is the placeholder printed after the name in the help, and is left
// empty for options without a value.
struct OptionDef {
    std::string_view name;
    Arg arg;
    std::string_view valueName;
    std::string_view help;
    /// Applies the value; returns an error text (empty when fine).
    std::function<std::string(Options&, Given&, const std::string&)> apply;
};

// Builds the message for a refused value, such as `--runs expects a whole number from 1 to
// 1000000, got ...`, with the quoted value limited by kValueMax.
std::string bad(std::string_view option, std::string_view expected, const std::string& got) {
    return std::string(option) + " expects " + std::string(expected) + ", got " +
           inQuotes(got, kValueMax);
}

// Returns an empty text on success and leaves `target` untouched on an error. The NUL check is
// there because file functions that take C strings would stop at that byte and open a different,
// shorter path.
std::string needPath(std::string_view option, const std::string& v, std::string& target) {
    if (v.empty()) return std::string(option) + " needs a non-empty path";
    if (v.find('\0') != std::string::npos) return std::string(option) + " path contains a NUL byte";
    target = v;
    return {};
}

// The table is built on the first call and kept until the program ends, so references and pointers
// into it stay valid. Its order is the order of the help listing.
const std::vector<OptionDef>& optionDefs() {
    static const std::vector<OptionDef> table = {
        {"--help", Arg::None, "", "print this help and exit",
         [](Options& o, Given&, const std::string&) {
             o.help = true;
             return std::string();
         }},
        {"--version", Arg::None, "", "print the version and exit",
         [](Options& o, Given&, const std::string&) {
             o.version = true;
             return std::string();
         }},
        {"--headless", Arg::None, "", "run without a window on a virtual clock",
         [](Options& o, Given&, const std::string&) {
             o.headless = true;
             return std::string();
         }},
        {"--seed", Arg::Required, "N", "random seed, 0..4294967295",
         [](Options& o, Given&, const std::string& v) {
             // There is no range test here: from_chars fails when the number does not fit the type
             // of the seed, and takes no minus sign for an unsigned one, so both 4294967296 and -1
             // end in this message.
             if (!parseInteger(v, o.seed))
                 return bad("--seed", "a whole number from 0 to 4294967295", v);
             o.seedGiven = true;
             return std::string();
         }},
        {"--dt", Arg::Required, "S", "seconds per frame, e.g. 0.02 or 1/60",
         [](Options& o, Given&, const std::string& v) {
             double dt = 0.0;
             // Zero has to be refused because runFrames and checkCombinations divide by dt.
             if (!parseRealOrFraction(v, dt) || dt <= 0.0 || dt > 1.0)
                 return bad("--dt", "seconds per frame above 0 and at most 1 (e.g. 1/60)", v);
             o.dt = dt;
             return std::string();
         }},
        {"--seconds", Arg::Required, "T", "run length in seconds of unscaled time",
         [](Options& o, Given& g, const std::string& v) {
             double s = 0.0;
             // Zero is allowed and gives a run of no frames, unlike --run-seconds, which must be
             // above zero.
             if (!parseReal(v, s) || s < 0.0 || s > kMaxSeconds)
                 return bad("--seconds", "a number of seconds from 0 to 1e7", v);
             o.seconds = s;
             g.seconds = true;
             return std::string();
         }},
        {"--frames", Arg::Required, "N", "run length in frames",
         [](Options& o, Given& g, const std::string& v) {
             uint64_t n = 0;
             if (!parseInteger(v, n) || n > kMaxFrames)
                 return bad("--frames", "a whole number of frames from 0 to 1e10", v);
             o.frames = n;
             g.frames = true;
             return std::string();
         }},
        {"--prefs", Arg::Required, "PATH", "preference database (created if missing)",
         [](Options& o, Given&, const std::string& v) {
             return needPath("--prefs", v, o.prefsPath);
         }},
        {"--assets", Arg::Required, "DIR", "folder of the generated assets",
         [](Options& o, Given&, const std::string& v) {
             return needPath("--assets", v, o.assetsDir);
         }},
        {"--script", Arg::Required, "FILE", "scripted input, one event per line",
         [](Options& o, Given& g, const std::string& v) {
             // Marked before the path is checked, which does no harm: an error text from needPath
             // ends the parsing, so the mark is then never read.
             g.script = true;
             return needPath("--script", v, o.scriptPath);
         }},
        {"--dump", Arg::Required, "FILE", "write the state at the end as JSON",
         [](Options& o, Given&, const std::string& v) {
             return needPath("--dump", v, o.dumpPath);
         }},
        {"--record", Arg::Required, "FILE", "write the run as a replay file when it ends",
         [](Options& o, Given&, const std::string& v) {
             return needPath("--record", v, o.recordPath);
         }},
        {"--replay", Arg::Required, "FILE",
         "watch a replay file (Space pauses, 1/2/4 its speed; headless: re-simulate it)",
         [](Options& o, Given& g, const std::string& v) {
             g.replay = true;
             return needPath("--replay", v, o.replayPath);
         }},
        {"--frame-hashes", Arg::Required, "FILE",
         "headless --replay: write one hash of the state per frame",
         [](Options& o, Given&, const std::string& v) {
             return needPath("--frame-hashes", v, o.frameHashesPath);
         }},
        {"--frame-fields", Arg::Required, "FILE",
         "headless --replay: write every field of the last frame's state",
         [](Options& o, Given&, const std::string& v) {
             return needPath("--frame-fields", v, o.frameFieldsPath);
         }},
        {"--signed-out", Arg::None, "", "decline the games service's sign-in at start-up",
         [](Options& o, Given&, const std::string&) {
             o.signedOut = true;
             return std::string();
         }},
        {"--server", Arg::Required, "URL",
         "score server (http://HOST:PORT), kept for later launches; off forgets it",
         [](Options& o, Given&, const std::string& v) {
             if (v != "off" && v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
                 return bad("--server", "an address like http://127.0.0.1:8750, or off", v);
             o.serverUrl = v;
             return std::string();
         }},
        {"--autoplay", Arg::None, "",
         "let the built-in player play (=perfect, first-time, novice, human, skilled)",
         [](Options& o, Given&, const std::string&) {
             // The mode is not handled here: parseOptions has already checked and stored any
             // `=MODE` value by the time this runs.
             o.autoplay = true;
             return std::string();
         }},
        {"--runs", Arg::Required, "N", "autoplay: number of runs, seeds N, N+1, ... (default 1)",
         [](Options& o, Given& g, const std::string& v) {
             if (!parseInteger(v, o.runs) || o.runs < 1 || o.runs > kMaxRuns)
                 return bad("--runs", "a whole number from 1 to 1000000", v);
             g.runs = true;
             return std::string();
         }},
        {"--run-seconds", Arg::Required, "S", "autoplay: game seconds a run may last (default 600)",
         [](Options& o, Given& g, const std::string& v) {
             double s = 0.0;
             if (!parseReal(v, s) || s <= 0.0 || s > kMaxSeconds)
                 return bad("--run-seconds", "a number of seconds above 0 and at most 1e7", v);
             o.runSeconds = s;
             g.runSeconds = true;
             return std::string();
         }},
        {"--width", Arg::Required, "PX", "screen width in pixels",
         [](Options& o, Given&, const std::string& v) {
             // Because 0 is refused, a width of 0 can stand for "not given", which is how
             // Options::screenSize reads it. The height below follows the same rule.
             if (!parseInteger(v, o.width) || o.width < 1 || o.width > kMaxPixels)
                 return bad("--width", "a whole number of pixels from 1 to 16384", v);
             return std::string();
         }},
        {"--height", Arg::Required, "PX", "screen height in pixels",
         [](Options& o, Given&, const std::string& v) {
             if (!parseInteger(v, o.height) || o.height < 1 || o.height > kMaxPixels)
                 return bad("--height", "a whole number of pixels from 1 to 16384", v);
             return std::string();
         }},
        {"--fullscreen", Arg::None, "", "window: start full screen",
         [](Options& o, Given& g, const std::string&) {
             o.fullscreen = true;
             g.fullscreen = true;
             return std::string();
         }},
        {"--font", Arg::Required, "FILE", "window: TrueType font for texts",
         [](Options& o, Given& g, const std::string& v) {
             g.font = true;
             return needPath("--font", v, o.fontPath);
         }},
        {"--screenshot", Arg::Required, "FILE", "window: save a PNG of the last frame",
         [](Options& o, Given& g, const std::string& v) {
             g.screenshot = true;
             return needPath("--screenshot", v, o.screenshotPath);
         }},
        {"--ghost", Arg::Required, "on|off",
         "race the best run's ghost, its balls drawn translucent beside yours (kept for later "
         "launches; off until turned on)",
         [](Options& o, Given&, const std::string& v) {
             if (v != "on" && v != "off") return bad("--ghost", "on or off", v);
             o.ghost = v == "on";
             return std::string();
         }},
        {"--quality", Arg::Required, "low|high|auto",
         "window: drawing quality, kept for later runs (low: no bloom, a lower resolution; "
         "auto, the default: chosen by speed in play)",
         [](Options& o, Given& g, const std::string& v) {
             if (v != "low" && v != "high" && v != "auto")
                 return bad("--quality", "low, high or auto", v);
             g.quality = true;
             o.quality = v;
             return std::string();
         }},
    };
    return table;
}

// Exact match over the table, so a shortened name such as --sec is unknown. Returns null for an
// unknown name; otherwise the pointer stays valid, as the table is static.
const OptionDef* findOption(std::string_view name) {
    for (const OptionDef& s : optionDefs())
        if (s.name == name) return &s;
    return nullptr;
}

// Returns the text of the first broken rule, or an empty text when the options fit together. It
// needs the complete command line, since options may come in any order, and it may change `o` by
// turning on headless mode.
std::string checkCombinations(Options& o, const Given& g) {
    if (g.seconds && g.frames) return "--seconds and --frames both set the run length; give one";
    if (g.replay) {
        // A replay brings its own seed, frames and input.
        if (g.script) return "--script does not combine with --replay";
        // --runs and --run-seconds need no test in this block: with --autoplay they are refused
        // here, and without it they are refused further down for lacking --autoplay.
        if (o.autoplay) return "--autoplay does not combine with --replay";
        if (g.seconds) return "--seconds does not combine with --replay (--frames N stops early)";
        if (!o.recordPath.empty()) return "--record does not combine with --replay";
        if (!o.headless && (!o.frameHashesPath.empty() || !o.frameFieldsPath.empty()))
            return "--frame-hashes and --frame-fields need --headless";
    } else if (!o.frameHashesPath.empty() || !o.frameFieldsPath.empty()) {
        return "--frame-hashes and --frame-fields need --replay";
    }
    // There is one record path and so one file, which cannot hold several runs. A single run,
    // given as `--runs 1` or left at the default, passes.
    if (!o.recordPath.empty() && o.autoplay && o.runs > 1)
        return "--record keeps one run; it does not combine with --runs above 1";
    if (o.autoplay) {
        // Several runs against a time limit are a headless soak; otherwise the built-in player
        // plays wherever the game runs, the window included.
        if (g.runs || g.runSeconds) o.headless = true;
        if (g.script) return "--script does not combine with --autoplay";
        // With a length instead, headless --autoplay plays run after run on one engine, as in
        // the window (a session to record).
        if ((g.runs || g.runSeconds) && (g.seconds || g.frames))
            return "--seconds/--frames do not combine with --runs/--run-seconds (a run's limit)";
        // Runs use consecutive seeds, so the last one is seed + runs - 1. The sum is made in 64
        // bits so that it cannot wrap: seed 4294967295 passes with one run, while two runs give
        // 4294967296 and are refused.
        const uint64_t last = uint64_t{o.seed} + static_cast<uint64_t>(o.runs) - 1;
        if (last > std::numeric_limits<uint32_t>::max())
            return "--seed " + std::to_string(o.seed) + " with --runs " + std::to_string(o.runs) +
                   " goes past the largest seed 4294967295";
    } else {
        if (g.runs) return "--runs needs --autoplay";
        if (g.runSeconds) return "--run-seconds needs --autoplay";
    }
    // Must follow the autoplay block, which may just have set `headless`. For `--autoplay --runs 3
    // --font x` nobody typed --headless, yet the window is gone, so the message blames
    // --runs/--run-seconds instead.
    if (o.headless) {
        // Picks the first window option in this order; when several were typed, the message names
        // just that one.
        const char* windowOnly = g.screenshot   ? "--screenshot"
                                 : g.fullscreen ? "--fullscreen"
                                 : g.font       ? "--font"
                                 : g.quality    ? "--quality"
                                                : nullptr;
        if (windowOnly)
            return std::string(windowOnly) + " needs the window; it does not combine with " +
                   (g.runs || g.runSeconds ? "--runs/--run-seconds" : "--headless");
    }
    // Covers the default length too, as a tiny --dt is enough to pass the limit. `--seconds 1e7
    // --dt 0.0001` makes 1e11 frames and is refused. Without this test the quotient could exceed
    // uint64_t, and converting such a double is undefined behaviour.
    const double seconds = o.seconds.value_or(Options::kDefaultSeconds);
    if (!o.frames && seconds / o.dt > static_cast<double>(kMaxFrames))
        return "--seconds / --dt makes more than 1e10 frames";
    return {};
}

}  // namespace

// An explicit frame count wins over any length in seconds. Otherwise a partial last frame is
// dropped: 0.03 s at a dt of 0.02 is 1.5 frames and gives 1.
uint64_t Options::runFrames() const {
    if (frames) return *frames;
    // The small allowance keeps 10 / (1/60) at 600 frames despite rounding.
    return static_cast<uint64_t>(std::floor(seconds.value_or(kDefaultSeconds) / dt + 1e-6));
}

// Each side falls back on its own: with just `--width 720` and a fallback of 1080 x 1920, the
// result is 720 x 1920.
Vec2 Options::screenSize(Vec2 fallback) const {
    return {width > 0 ? static_cast<float>(width) : fallback.x,
            height > 0 ? static_cast<float>(height) : fallback.y};
}

// `args` must not contain the program name, since the first element is already parsed as an
// option. Parsing starts from `defaults`, a repeated option overrides its earlier value, and the
// first error stops it. After an error the options may be half filled in, so use them only when
// `ok` is true.
OptionsResult parseOptions(const std::vector<std::string>& args, const Options& defaults) {
    OptionsResult result;
    result.options = defaults;
    Options& o = result.options;
    Given given;
    // Fills in the shared result and returns a copy, so that each error path below is a single
    // return statement.
    auto fail = [&](std::string why) {
        result.ok = false;
        result.error = std::move(why);
        return result;
    };

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h") {
            o.help = true;
            continue;
        }
        // The length test also refuses a bare "--", which therefore does not work as an
        // end-of-options mark.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0)
            return fail("unexpected argument " + inQuotes(arg, kValueMax) +
                        " (options start with --; see --help)");

        // Only the first equals sign separates name and value, so `--prefs=a=b` gives the path
        // "a=b". Without one, `eq` is npos and substr returns the whole argument as the name.
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const OptionDef* def = findOption(name);
        if (!def) return fail("unknown option " + printable(name, kValueMax) + " (see --help)");

        std::string value;
        // The mode can be given only after an equals sign. In `--autoplay human` the second word
        // is read as an argument of its own and refused as unexpected. A bare --autoplay leaves
        // the mode from the defaults, or from an earlier --autoplay=MODE, in place.
        if (name == "--autoplay") {
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                if (value != "perfect" && value != "first-time" && value != "human" &&
                    value != "novice" && value != "skilled")
                    return fail(bad("--autoplay",
                                    "the mode perfect, first-time, novice, human or skilled",
                                    value));
                o.autoplayMode = value;
            }
        } else if (def->arg == Arg::None) {
            if (eq != std::string::npos) return fail(name + " takes no value");
        } else if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else {
            if (i + 1 >= args.size()) return fail(name + " needs a value");
            // Advancing `i` keeps the loop from reading the value as an option. The next argument
            // is taken as it stands, leading dashes included.
            value = args[++i];
        }
        if (std::string why = def->apply(o, given, value); !why.empty()) return fail(why);
    }
    // Placed after the loop and before the combination rules: `--help --runs 3` succeeds although
    // --runs lacks --autoplay, while an unknown option beside --help is still an error.
    if (o.help || o.version) {
        result.ok = true;
        return result;
    }
    if (std::string why = checkCombinations(o, given); !why.empty()) return fail(why);
    result.ok = true;
    return result;
}

// The option list comes from the table, and the seed and the assets folder from `defaults`. The
// other default values are plain text here and have to be kept in step by hand with the code that
// sets them.
std::string usage(const std::string& program, const Options& defaults) {
    std::ostringstream out;
    out << "usage: " << program << " [options]            play in a window\n"
        << "       " << program << " --headless [options] play on a virtual clock, no window\n"
        << "       " << program << " --autoplay[=MODE]   the built-in player plays in the window\n"
        << "       " << program << " --headless --autoplay [--runs N] [--run-seconds S]\n"
        << "\noptions:\n";
    for (const OptionDef& s : optionDefs()) {
        std::string left = "  " + std::string(s.name);
        if (s.arg == Arg::Required) left += " " + std::string(s.valueName);
        // Help texts start at column 22. "  --seed N" has 10 characters and is padded, while "
        // --quality low|high|auto" has 25, so it gets two spaces and its help starts further
        // right.
        if (left.size() < 22)
            left.resize(22, ' ');
        else
            left += "  ";
        out << left << s.help << '\n';
    }
    const std::string assets = defaults.assetsDir.empty() ? "(none)" : defaults.assetsDir;
    out << "\ndefaults in the window:\n"
        << "  a 540 x 960 window that plays live on the wall clock until you close it;\n"
        << "  --seconds/--frames close it after that long; a --script or --screenshot run\n"
        << "  uses fixed frames of --dt (1/60) and lasts 10 s unless given\n"
        << "  preferences: the per-user file ("
        << "$XDG_DATA_HOME/duohop/prefs.db, else\n"
        << "  ~/.local/share/duohop/prefs.db); in memory with --autoplay, --script, --screenshot\n"
        << "defaults headless (--headless, --runs, --run-seconds):\n"
        << "  a 1080 x 1920 screen, --dt 1/60, --seconds 10; --autoplay: --runs 1,\n"
        << "  --run-seconds 600; preferences in memory unless --prefs is given\n"
        << "both: --seed " << defaults.seed << ", --autoplay mode perfect, --assets " << assets
        << "\n"
        << "exit status: 0 done, 1 the run failed, 2 bad arguments or script, 3 missing assets\n"
        << "or an unusable preference file.\n";
    return out.str();
}

// Without --prefs, `whenUnset` decides between memory and the per-user file. On success the result
// holds a store; on refusal it holds an error text and no store is set. `path` is filled in only
// when the store is persistent, so callers can tell whether a file is behind it. `onUnusable`
// matters only for a file named with --prefs.
PrefsResult openPreferences(const Options& options, PrefsDefault whenUnset, std::ostream& warn,
                            UnusablePrefs onUnusable, const std::optional<std::string>& userFile,
                            const std::string& userFileError) {
    PrefsResult result;
    if (options.prefsPath.empty() && whenUnset == PrefsDefault::Memory) {
        result.store = std::make_unique<MemoryPrefStore>();
        return result;
    }
    // The store's own open warning is printed here, on `warn`; flush failures it reports
    // itself, once per run of failures.
    SqlitePrefStore::Options quiet;
    quiet.warnOnStderr = false;
    if (options.prefsPath.empty()) {
        // `userFile` has three states: absent means the default path is looked up here, a
        // non-empty text is used as given, and an empty text means that the caller has no such
        // path, with `userFileError` as the reason if there is one.
        const std::string path = userFile ? *userFile : defaultPrefPath();
        if (path.empty()) {
            const std::string why = !userFile               ? "HOME is not set"
                                    : userFileError.empty() ? "none on this system"
                                                            : printable(userFileError);
            warn << "duohop: no per-user folder (" << why
                 << "); preferences are kept in memory and will not be saved\n";
            // Not a store meant to live in memory: the save notice tells the player.
            auto memory = std::make_unique<MemoryPrefStore>();
            memory->failFlushesWith("no per-user folder");
            result.store = std::move(memory);
            return result;
        }
        // The open status is not examined for the per-user file: whatever store comes back is
        // used, and a problem shows up as a warning instead of an error.
        auto opened = SqlitePrefStore::open(path, quiet);
        if (!opened.warning.empty() && firstTimeWarned(opened.warning))
            warn << opened.warning << '\n';
        if (opened.store->persistent()) result.path = path;
        result.store = std::move(opened.store);
        return result;
    }

    // Reached only with an explicit --prefs path, since the per-user branch has returned by now.
    // The stricter setting therefore applies just to a file the user named.
    quiet.refuseForeignFiles = true;
    auto opened = SqlitePrefStore::open(options.prefsPath, quiet);
    const bool refused = opened.status == SqlitePrefStore::OpenStatus::RefusedForeign;
    const bool unusable = opened.status == SqlitePrefStore::OpenStatus::InMemoryFallback;
    // A foreign file is an error whatever `onUnusable` says. An unusable one is an error only
    // under Refuse; otherwise the run goes on with the fallback store in memory, and `path` stays
    // unset.
    if (refused || (unusable && onUnusable == UnusablePrefs::Refuse)) {
        result.error = (refused ? "--prefs " : "cannot use preferences file ") +
                       printable(options.prefsPath) + ": " + opened.reason;
        return result;
    }
    if (!opened.warning.empty() && firstTimeWarned(opened.warning)) warn << opened.warning << '\n';
    if (opened.store->persistent()) result.path = options.prefsPath;
    result.store = std::move(opened.store);
    return result;
}

// Replaces the extension with .ghost, or appends it when there is none: "/a/prefs.db" becomes
// "/a/prefs.ghost" and "prefs" becomes "prefs.ghost". A dot counts as an extension only inside the
// file name and not as its first character, so "/x.d/prefs" and "/a/.prefs" are extended without
// being cut.
std::string ghostPathFor(const std::string& prefsPath) {
    const size_t slash = prefsPath.find_last_of('/');
    const size_t dot = prefsPath.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? prefsPath.substr(0, dot) : prefsPath) + ".ghost";
}

// Uses the same extension test as ghostPathFor but keeps the extension: "prefs.db" becomes
// "prefs.scores.db" and "prefs.sqlite" becomes "prefs.scores.sqlite". Without an extension,
// ".scores.db" is appended. In each case the result differs from the preference path, so the two
// databases never share a file name.
std::string scoresPathFor(const std::string& prefsPath) {
    const size_t slash = prefsPath.find_last_of('/');
    const size_t dot = prefsPath.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    if (!hasExtension) return prefsPath + ".scores.db";
    return prefsPath.substr(0, dot) + ".scores" + prefsPath.substr(dot);
}

}  // namespace engine
