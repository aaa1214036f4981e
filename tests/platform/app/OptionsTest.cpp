/*
 * Checks command-line parsing, the usage text, the opening of the preference store and the naming
 * of the ghost file, through return values, warning text and files left on disk. Parser cases sit
 * in two tables, one of lines that must parse and one of lines that must fail, and a loop feeds
 * each row to parseOptions. Store cases run in a fixture that gives each test a fresh temporary
 * folder, and they pass Options built by hand instead of parsed ones. Warnings go to a string
 * stream, so their text and line count can be checked. One test changes an environment variable
 * for the whole process and has to put it back before it can return.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "platform/app/Options.h"
#include "platform/prefs/sqlite/SqlitePrefStore.h"

using engine::Options;
using engine::parseOptions;

namespace {

// Splits on runs of whitespace and knows no quoting, so an empty argument or one with a space
// inside can't be written this way. The table of bad lines holds ready-made vectors instead, which
// lets it pass {"--prefs", ""}.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

TEST(Options, DefaultsWithoutArguments) {
    Options defaults;
    defaults.assetsDir = "/compiled/in";
    const auto r = parseOptions({}, defaults);
    ASSERT_TRUE(r.ok) << r.error;
    const Options& o = r.options;
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.seed, 1u);
    EXPECT_DOUBLE_EQ(o.dt, 1.0 / 60.0);
    EXPECT_EQ(o.runFrames(), 600u);  // 10 s at 60 fps
    EXPECT_EQ(o.assetsDir, "/compiled/in");
    EXPECT_TRUE(o.prefsPath.empty());
    // screenSize takes the size to fall back on. With neither --width nor --height given, that
    // size comes back unchanged.
    EXPECT_EQ(o.screenSize({1080, 1920}), engine::Vec2(1080, 1920));
    EXPECT_FALSE(o.autoplay);
    EXPECT_EQ(o.runs, 1);
    EXPECT_DOUBLE_EQ(o.runSeconds, 600.0);
}

// Each row's check looks at the few fields its arguments should affect. parseOptions is called
// here without a defaults argument, unlike in the test above.
TEST(Options, GoodCommandLines) {
    struct Case {
        std::string args;
        std::function<void(const Options&)> check;
    };
    const Case cases[] = {
        {"--ghost on", [](const Options& o) { EXPECT_EQ(o.ghost, std::optional<bool>(true)); }},
        {"--ghost=off", [](const Options& o) { EXPECT_EQ(o.ghost, std::optional<bool>(false)); }},
        {"--headless", [](const Options& o) { EXPECT_FALSE(o.ghost.has_value()); }},
        {"--headless --seed 42 --dt 0.02 --seconds 3",
         [](const Options& o) {
             EXPECT_TRUE(o.headless);
             EXPECT_EQ(o.seed, 42u);
             EXPECT_DOUBLE_EQ(o.dt, 0.02);
             // 3 s in steps of 0.02 s makes 150 frames.
             EXPECT_EQ(o.runFrames(), 150u);
         }},
        {"--headless --seed=4294967295 --dt=1/30 --frames=7",
         [](const Options& o) {
             // The largest value 32 unsigned bits can hold is still a valid seed. One more,
             // 4294967296, is refused in the table of bad lines.
             EXPECT_EQ(o.seed, 4294967295u);
             // A step may be written as a fraction as well as a decimal. The bad table covers the
             // zero divisor, 1/0.
             EXPECT_DOUBLE_EQ(o.dt, 1.0 / 30.0);
             // An explicit frame count is returned as given, whatever the step is.
             EXPECT_EQ(o.runFrames(), 7u);
         }},
        {"--headless --seconds 0", [](const Options& o) { EXPECT_EQ(o.runFrames(), 0u); }},
        {"--headless --seconds 1 --dt 1/60",
         [](const Options& o) { EXPECT_EQ(o.runFrames(), 60u); }},
        {"--headless --script s.txt --dump out.json --prefs p.db --assets /a --width 720 "
         "--height=1280",
         [](const Options& o) {
             EXPECT_EQ(o.scriptPath, "s.txt");
             EXPECT_EQ(o.dumpPath, "out.json");
             EXPECT_EQ(o.prefsPath, "p.db");
             EXPECT_EQ(o.assetsDir, "/a");
             EXPECT_EQ(o.screenSize({1080, 1920}), engine::Vec2(720, 1280));
         }},
        {"--headless --width 500",
         [](const Options& o) {
             // Width and height fall back separately: 500 comes from the command line, 1920 from
             // the size passed in.
             EXPECT_EQ(o.screenSize({1080, 1920}), engine::Vec2(500, 1920));
         }},
        {"--autoplay",
         [](const Options& o) {
             EXPECT_TRUE(o.autoplay);
             EXPECT_FALSE(o.headless);  // the player plays in the window
             EXPECT_EQ(o.autoplayMode, "perfect");
         }},
        {"--autoplay --seconds 20 --screenshot a.png",
         [](const Options& o) {
             EXPECT_FALSE(o.headless);
             // 20 s at the default step of 1/60 s gives 1200 frames, and asking for a time limit
             // doesn't switch to headless.
             EXPECT_EQ(o.runFrames(), 1200u);
         }},
        {"--autoplay --runs 3",
         [](const Options& o) {
             EXPECT_TRUE(o.headless);  // several runs are a headless soak
             EXPECT_EQ(o.runs, 3);
         }},
        {"--autoplay=human --runs 10 --run-seconds 30.5 --seed 7 --dump d.json",
         [](const Options& o) {
             EXPECT_EQ(o.autoplayMode, "human");
             EXPECT_EQ(o.runs, 10);
             EXPECT_DOUBLE_EQ(o.runSeconds, 30.5);
             EXPECT_EQ(o.dumpPath, "d.json");
         }},
        {"--headless --autoplay=skilled --seconds 600 --record s.dhr",
         [](const Options& o) {  // one session, run after run
             EXPECT_TRUE(o.headless);
             // 600 s at 60 frames a second is 36000 frames. Here --seconds bounds the whole
             // session, whereas --run-seconds is the option that goes with --runs.
             EXPECT_EQ(o.runFrames(), 36000u);
             EXPECT_EQ(o.recordPath, "s.dhr");
         }},
        {"--headless --replay r.dhr --frames 10 --frame-hashes h.txt --frame-fields f.txt",
         [](const Options& o) {
             // --frames is accepted beside --replay, while --seconds is refused there. The two
             // --frame- outputs need both --replay and --headless, so this row gives both.
             EXPECT_EQ(o.replayPath, "r.dhr");
             EXPECT_EQ(o.frameHashesPath, "h.txt");
             EXPECT_EQ(o.frameFieldsPath, "f.txt");
         }},
        {"--autoplay=novice --runs 100",
         [](const Options& o) { EXPECT_EQ(o.autoplayMode, "novice"); }},
        {"--autoplay=skilled", [](const Options& o) { EXPECT_EQ(o.autoplayMode, "skilled"); }},
        {"--seed 3 --seed 5", [](const Options& o) { EXPECT_EQ(o.seed, 5u); }},  // last one wins
        {"--fullscreen --font /f.ttf --screenshot shot.png --width 540",
         [](const Options& o) {
             // These options are accepted because the line stays in the window. The bad table
             // shows --font and --screenshot refused with --headless, and --fullscreen refused
             // with two runs.
             EXPECT_TRUE(o.fullscreen);
             EXPECT_EQ(o.fontPath, "/f.ttf");
             EXPECT_EQ(o.screenshotPath, "shot.png");
         }},
        {"--quality low", [](const Options& o) { EXPECT_EQ(o.quality, "low"); }},
        {"--quality=high", [](const Options& o) { EXPECT_EQ(o.quality, "high"); }},
        {"--width 540", [](const Options& o) { EXPECT_TRUE(o.quality.empty()); }},
        {"-h", [](const Options& o) { EXPECT_TRUE(o.help); }},
        {"--version --seconds 1 --frames 2", [](const Options& o) { EXPECT_TRUE(o.version); }},
        {"--headless --help --seconds 1 --frames 2", [](const Options& o) { EXPECT_TRUE(o.help); }},
    };
    // The last two rows give --seconds together with --frames, a pair that is otherwise an error.
    // They must still parse, so a request for help or the version wins over the conflict check.
    for (const Case& c : cases) {
        const auto r = parseOptions(split(c.args));
        // A failed ASSERT leaves the whole test, so rows after the first one that doesn't parse
        // are not checked.
        ASSERT_TRUE(r.ok) << c.args << ": " << r.error;
        EXPECT_TRUE(r.error.empty());
        // The lambdas don't know which row they belong to. The trace adds the arguments to any
        // failure inside the check and ends with this pass of the loop.
        SCOPED_TRACE(c.args);
        c.check(r.options);
    }
}

TEST(Options, BadCommandLinesNameTheProblem) {
    // mentions is a fragment to be found somewhere in the error, so the rest of the wording may
    // change without breaking a row.
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Several rows sit just past a limit. Seed 4294967295 with two runs fails because the second
    // run has no seed left, and 10000000 s in steps of 0.0001 s is 1e11 frames, above the cap of
    // 1e10. "--seed" and "--seed=" differ as well: the first lacks a value, the second has an
    // empty one that isn't a number.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"-x"}, "unexpected argument '-x'"},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "abc"}, "--seed expects"},
        {{"--seed", "-1"}, "got '-1'"},
        {{"--seed", "4294967296"}, "--seed expects"},
        {{"--seed", "12x"}, "got '12x'"},
        {{"--seed="}, "--seed expects"},
        {{"--dt", "0"}, "--dt expects"},
        {{"--dt", "-0.1"}, "--dt expects"},
        {{"--dt", "2"}, "--dt expects"},
        {{"--dt", "1/0"}, "--dt expects"},
        {{"--dt", "nan"}, "--dt expects"},
        {{"--seconds", "-1"}, "--seconds expects"},
        {{"--seconds", "inf"}, "--seconds expects"},
        {{"--frames", "1.5"}, "--frames expects"},
        {{"--headless", "--seconds", "1", "--frames", "2"}, "give one"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--autoplay=lazy"}, "perfect, first-time, novice, human or skilled"},
        {{"--runs", "3"}, "--runs needs --autoplay"},
        {{"--run-seconds", "3"}, "--run-seconds needs --autoplay"},
        {{"--autoplay", "--runs", "0"}, "--runs expects"},
        {{"--autoplay", "--run-seconds", "0"}, "--run-seconds expects"},
        {{"--autoplay", "--script", "s.txt"}, "--script does not combine with --autoplay"},
        {{"--headless", "--autoplay", "--runs", "3", "--seconds", "5"},
         "do not combine with --runs/--run-seconds"},
        {{"--autoplay", "--run-seconds", "5", "--frames", "9"},
         "do not combine with --runs/--run-seconds"},
        {{"--replay", "r.dhr", "--script", "s.txt"}, "--script does not combine with --replay"},
        {{"--replay", "r.dhr", "--autoplay"}, "--autoplay does not combine with --replay"},
        {{"--replay", "r.dhr", "--seconds", "3"}, "--seconds does not combine with --replay"},
        {{"--replay", "r.dhr", "--record", "b.dhr"}, "--record does not combine with --replay"},
        {{"--headless", "--frame-hashes", "h.txt"}, "need --replay"},
        {{"--replay", "r.dhr", "--frame-fields", "f.txt"}, "need --headless"},
        {{"--autoplay", "--runs", "2", "--record", "b.dhr"}, "--record keeps one run"},
        {{"--autoplay", "--seed", "4294967295", "--runs", "2"}, "past the largest seed"},
        {{"--headless", "--screenshot", "a.png"}, "--screenshot needs the window"},
        {{"--autoplay", "--runs", "2", "--fullscreen"}, "--fullscreen needs the window"},
        {{"--headless", "--font", "f.ttf"}, "--font needs the window"},
        {{"--headless", "--quality", "low"}, "--quality needs the window"},
        {{"--quality", "medium"}, "--quality expects low, high or auto"},
        {{"--ghost", "yes"}, "--ghost expects on or off"},
        {{"--width", "0"}, "--width expects"},
        {{"--height", "20000"}, "--height expects"},
        {{"--prefs", ""}, "--prefs needs a non-empty path"},
        {{"--dump="}, "--dump needs a non-empty path"},
        {{"--script", ""}, "--script needs a non-empty path"},
        {{"--headless", "--seconds", "10000000", "--dt", "0.0001"}, "more than 1e10 frames"},
    };
    for (const Case& c : cases) {
        const auto r = parseOptions(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        // EXPECT keeps the loop going, so one run reports every bad row. A line accepted by
        // mistake with an empty error also fails the search below.
        EXPECT_FALSE(r.ok) << joined;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << joined << "-> " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
    }
}

TEST(Options, ValuesInMessagesAreEscapedAndCut) {
    const std::string huge(5 * 1024 * 1024, 'v');
    // Control bytes arrive by each route that ends up in a message: as an option's value, as a
    // stray argument, as an option name and after an equals sign. The row with 5 MiB of text tests
    // the length limit.
    const std::vector<std::vector<std::string>> lines = {
        {"--seed", "\x1b]0;owned\x07"}, {"--dt=" + huge}, {"\x1b[2J"}, {"--\x1b[2J"},
        {"--autoplay=\x1b[2J"},
    };
    for (const auto& args : lines) {
        const auto r = parseOptions(args);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.find('\x1b'), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\x07'), std::string::npos) << r.error;
        // The bound holds even for the 5 MiB value, so the message can't quote its input in full.
        // On failure just the first 300 bytes are printed.
        EXPECT_LT(r.error.size(), 300u) << r.error.substr(0, 300);
    }
}

TEST(Options, UsageListsEveryOptionAndTheDefaults) {
    Options defaults;
    defaults.assetsDir = "/gen/assets";
    const std::string text = engine::usage("duohop", defaults);
    // This is a plain substring search, so a mention anywhere in the text is enough.
    for (const char* name :
         {"--headless", "--seed",        "--dt",      "--seconds", "--frames",
          "--prefs",    "--assets",      "--script",  "--dump",    "--autoplay",
          "--runs",     "--run-seconds", "--width",   "--height",  "--fullscreen",
          "--font",     "--screenshot",  "--quality", "--help",    "--version"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
    EXPECT_NE(text.find("/gen/assets"), std::string::npos);
    // The ten-second default belongs to headless and recorded runs, not to live play.
    const size_t window = text.find("defaults in the window");
    const size_t headless = text.find("defaults headless");
    ASSERT_NE(window, std::string::npos);
    ASSERT_NE(headless, std::string::npos);
    // Looks between the two headings, which relies on the window part coming first. In the other
    // order the unsigned subtraction would wrap and the search would run to the end of the text.
    EXPECT_NE(text.substr(window, headless - window).find("until you close it"), std::string::npos);
    // Starting at the headless heading keeps an earlier mention from satisfying the check.
    EXPECT_NE(text.find("--seconds 10", headless), std::string::npos);
}

// Gives each test its own empty folder, so that stores and stray files from one test can't affect
// another.
class OpenPreferences : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart, and the test name
        // separates tests within one process.
        dir_ = std::filesystem::temp_directory_path() /
               ("duohop-options-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an earlier run that was cut short may still
        // be here.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    // GoogleTest calls this even after a failed ASSERT in the test body, so the folder goes away
    // then too.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(OpenPreferences, UnsetHeadlessKeepsAFreshMemoryStore) {
    Options o;
    std::ostringstream warn;
    auto r = engine::openPreferences(o, engine::PrefsDefault::Memory, warn);
    ASSERT_TRUE(r.store);
    EXPECT_FALSE(r.store->persistent());
    EXPECT_TRUE(r.store->all().empty());
    EXPECT_TRUE(warn.str().empty());
}

TEST_F(OpenPreferences, AnExplicitFileIsSharedBetweenOpens) {
    Options o;
    o.prefsPath = (dir_ / "sub" / "prefs.db").string();  // the folder is created
    std::ostringstream warn;
    {
        auto r = engine::openPreferences(o, engine::PrefsDefault::Memory, warn);
        ASSERT_TRUE(r.store) << r.error;
        EXPECT_TRUE(r.store->persistent());
        r.store->setInt("best", 12);
        // Flushed inside the block, whose end destroys this store before the file is opened again.
        r.store->flush();
    }
    // Passing UserFile this time shows that an explicit path outranks either default.
    auto again = engine::openPreferences(o, engine::PrefsDefault::UserFile, warn);
    ASSERT_TRUE(again.store);
    // The fallback is 0, so 12 can come only from the file.
    EXPECT_EQ(again.store->getInt("best", 0), 12);
    EXPECT_TRUE(warn.str().empty()) << warn.str();
}

TEST_F(OpenPreferences, AnUnusableExplicitFileIsAnError) {
    Options o;
    o.prefsPath = dir_.string();  // a folder, not a file
    std::ostringstream warn;
    auto r = engine::openPreferences(o, engine::PrefsDefault::Memory, warn);
    EXPECT_FALSE(r.store);
    EXPECT_NE(r.error.find(dir_.string()), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
    // rfind with position 0 can match only at the very start, which makes this a "does not start
    // with" test.
    EXPECT_EQ(r.error.rfind("duohop:", 0), std::string::npos) << "no program name: " << r.error;
}

TEST_F(OpenPreferences, AnUnusableDefaultFileWarnsOnceAndKeepsMemory) {
    // The default path follows XDG_DATA_HOME; point it below a plain file so nothing can be
    // created there.
    const auto blocker = dir_ / "blocker";
    std::FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer getenv returned. After that, old serves
    // only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    Options o;
    std::ostringstream warn;
    auto r = engine::openPreferences(o, engine::PrefsDefault::UserFile, warn);
    // Restored ahead of the assertions: a failed ASSERT returns at once and would leave later
    // tests with the changed variable.
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(r.store);
    EXPECT_FALSE(r.store->persistent());
    const std::string text = warn.str();
    EXPECT_NE(text.find("memory"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(OpenPreferences, NoPerUserFolderSaysWhyInThePlatformsWordsAndRaisesTheNotice) {
    Options o;
    std::ostringstream warn;
    // The last argument is the platform's reason. It carries a raw escape byte, which the warning
    // has to show as the four characters \x1b.
    auto r = engine::openPreferences(o, engine::PrefsDefault::UserFile, warn,
                                     engine::UnusablePrefs::PlayFromMemory, std::string(),
                                     "Couldn't find home directory\x1b[2J");
    ASSERT_TRUE(r.store);
    EXPECT_FALSE(r.store->persistent());
    const std::string text = warn.str();
    EXPECT_NE(text.find("no per-user folder (Couldn't find home directory\\x1b[2J)"),
              std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // The store keeps a shorter text than the warning, without the platform's reason.
    EXPECT_EQ(r.store->saveFailure(), "no per-user folder") << "the save notice shows it";
    EXPECT_TRUE(r.path.empty());
}

TEST_F(OpenPreferences, AnExplicitFileThatIsNotADatabaseIsRefusedByBothDrivers) {
    const auto script = dir_ / "notes.txt";
    const std::string text = "#!/bin/sh\nrm -rf ~/important\n";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    Options o;
    o.prefsPath = script.string();
    // PlayFromMemory covers a path that can't be used, as the next test shows, but not an existing
    // file with other content. Both settings must refuse it.
    for (auto onUnusable : {engine::UnusablePrefs::Refuse, engine::UnusablePrefs::PlayFromMemory}) {
        std::ostringstream warn;
        auto r = engine::openPreferences(o, engine::PrefsDefault::Memory, warn, onUnusable);
        EXPECT_FALSE(r.store);
        EXPECT_NE(r.error.find("not an SQLite database"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("left untouched"), std::string::npos) << r.error;
    }
    std::ifstream in(script);
    // Compares the full content, so an added header or a truncated file would be noticed.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    // One entry means that no journal or other side file was created next to it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(OpenPreferences, TheWindowPlaysFromMemoryWhenAnExplicitPathIsUnusable) {
    Options o;
    // Common file systems limit one name to 255 bytes, so a folder name of 300 can't be created.
    o.prefsPath = (dir_ / std::string(300, 'x') / "prefs.db").string();  // a name too long
    std::ostringstream warn;
    // With the last argument left out, an unusable explicit path is refused.
    auto headless = engine::openPreferences(o, engine::PrefsDefault::Memory, warn);
    EXPECT_FALSE(headless.store);
    EXPECT_NE(headless.error.find("too long"), std::string::npos) << headless.error;

    auto window = engine::openPreferences(o, engine::PrefsDefault::UserFile, warn,
                                          engine::UnusablePrefs::PlayFromMemory);
    ASSERT_TRUE(window.store);
    EXPECT_FALSE(window.store->persistent());
    EXPECT_EQ(window.store->saveFailure(), "path too long");
    const std::string text = warn.str();
    EXPECT_NE(text.find("memory"), std::string::npos) << text;
    // Both opens write to the same stream, so a line from the refused one would raise this count
    // to two. Its message belongs in error alone.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(OpenPreferences, ControlBytesInAPathAreEscapedInTheMessage) {
    Options o;
    // The escape bytes sit in a folder name ahead of the 5000 letters, so one path tests both
    // escaping and cutting.
    o.prefsPath = (dir_ / "\x1b]0;owned\x07" / "x").string() + std::string(5000, 'z');
    std::ostringstream warn;
    auto r = engine::openPreferences(o, engine::PrefsDefault::Memory, warn);
    EXPECT_FALSE(r.store);
    EXPECT_EQ(r.error.find('\x1b'), std::string::npos) << r.error;
    // The escaped folder name must survive the cut, so the message has to keep this early part of
    // the path.
    EXPECT_NE(r.error.find("\\x1b]0;owned\\x07"), std::string::npos) << r.error;
    EXPECT_LT(r.error.size(), 600u);
}

// The extension is replaced if there is one, otherwise .ghost is appended. A bare search for the
// last dot would get two cases wrong: "a.b/prefs" would become "a.ghost", and ".prefs" would
// become ".ghost". A dot in a folder name or at the start of the file name doesn't begin an
// extension.
TEST(Options, TheGhostFileSitsBesideThePreferenceFile) {
    EXPECT_EQ(engine::ghostPathFor("/home/p/.local/share/duohop/prefs.db"),
              "/home/p/.local/share/duohop/prefs.ghost");
    EXPECT_EQ(engine::ghostPathFor("saves/progress"), "saves/progress.ghost");
    EXPECT_EQ(engine::ghostPathFor("a.b/prefs"), "a.b/prefs.ghost");
    EXPECT_EQ(engine::ghostPathFor(".prefs"), ".prefs.ghost");
}
