// The headless driver against a tiny scene of its own (a menu with a Play button, a HUD
// label, a camera and a touch recorder), handed over through stub GameHooks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/app/HeadlessDriver.h"
#include "platform/app/Json.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/time/FrameClock.h"
#include "platform/ui/UI.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

struct TouchRecord {
    uint64_t frame;
    int id;
    TouchPhase phase;
    Vec2 position;
};

/// What the stub game keeps across the driver's engines (the test reads it afterwards).
struct StubGame {
    // set by the test
    bool pauseAtStart = false;
    std::string missingAsset;  ///< non-empty: buildScene fails naming it
    int fallAfterFrames = -1;  ///< seeds that are even fall after this many frames of play

    // seen by the test
    int builds = 0;
    int clicks = 0;  ///< in the current (last) run
    std::vector<TouchRecord> touches;
    std::vector<uint64_t> backKeyFrames;
    std::vector<uint32_t> playerSeeds;
    std::string playerMode;

    // state of the current run
    uint32_t seed = 0;
    bool playing = false;
    int playFrames = 0;
    bool fell = false;
};

size_t newlines(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

const AudioClip kClick{"Audio/click", "", 0.1f};

// Lives inside the scene and is the stub's whole game: it logs the input each frame sees and plays
// out the run. It holds only a reference to StubGame, so what it logs survives the engine that
// owns it.
class Recorder final : public Behaviour {
public:
    explicit Recorder(StubGame& g) : g_(g) {}
    void start() override {
        if (g_.pauseAtStart) Engine::current().clock().setTimeScale(0.0f);
    }
    void update() override {
        Engine& e = Engine::current();
        for (const Touch& t : e.input().touches())
            g_.touches.push_back({e.clock().frameCount(), t.fingerId, t.phase, t.position});
        if (e.input().getKeyDown(Key::Back)) g_.backKeyFrames.push_back(e.clock().frameCount());
        // The frame that reaches the limit is counted before the fall ends play, so a limit of 10
        // gives playFrames 10. After a fall the count stands still until the next build.
        if (g_.playing && !g_.fell) {
            ++g_.playFrames;
            if (g_.fallAfterFrames >= 0 && g_.seed % 2 == 0 &&
                g_.playFrames >= g_.fallAfterFrames) {
                g_.fell = true;
                g_.playing = false;
            }
        }
    }

private:
    StubGame& g_;
};

// Resets what belongs to a single run but keeps the seed and everything gathered across runs. The
// seed is set by makeAutoPlayer, so a build that cleared it would lose it if it ran after that
// hook.
bool buildStubScene(StubGame& g, Engine& e, std::string& error) {
    ++g.builds;
    g.clicks = 0;
    g.playing = false;
    g.playFrames = 0;
    g.fell = false;
    // Fails after the build has been counted and before anything is created, so builds tells a
    // scene that failed from one that was never attempted.
    if (!g.missingAsset.empty()) {
        error = "missing " + g.missingAsset;
        return false;
    }
    Scene& s = e.scene();
    SceneObject& cam = s.create("Main Camera");
    cam.setPosition({0.0f, 5.0f, -10.0f});
    Camera& camera = cam.add<Camera>();
    camera.fieldOfView = 50.0f;
    e.setMainCamera(&camera);

    SceneObject& menu = s.create("Menu");
    menu.add<Canvas>();
    SceneObject& play = s.create("Play", &menu);
    Button& button = play.add<Button>();
    // On a 1080 by 1920 screen this puts the button's centre at (540, 960 - 300) = (540, 660), the
    // point StubPlayer touches; move one and the other has to follow.
    button.rect = RectTransform::at({0.5f, 0.5f}, {0.0f, -300.0f}, {400.0f, 200.0f});
    SceneObject& caption = s.create("Caption", &play);
    caption.add<Text>().setText("PLAY");

    SceneObject& hud = s.create("Hud");
    hud.add<Canvas>().sortOrder = 1;
    hud.setActive(false);
    SceneObject& label = s.create("Label", &hud);
    Text& text = label.add<Text>();
    text.setText("ready");
    // Makes the label something a press could hit, so a refused press on it comes from the hidden
    // HUD and not from the label itself.
    text.raycastTarget = true;

    s.create("Recorder").add<Recorder>(g);

    // Adds one for each scene built on the same store and saves at once, so the value tells
    // whether runs shared a store: 1 on a fresh one, 3 after three runs on one file.
    e.prefs().setInt("launches", e.prefs().getInt("launches", 0) + 1);
    e.prefs().flush();

    // The captured menu, hud and text are objects of the scene, not locals, so they remain valid
    // after this function returns and for as long as the scene keeps them.
    button.addListener([&g, &menu, &hud, &text] {
        Engine& eng = Engine::current();
        ++g.clicks;
        g.playing = true;
        text.setText("clicked " + std::to_string(g.clicks));
        menu.setActive(false);
        hud.setActive(true);
        eng.audio().playClipAtPoint(kClick, {1.0f, 2.0f, 3.0f}, 0.5f);
        // Set without a flush, unlike launches, so it reaches a file only through a later save.
        eng.prefs().setInt("clicks", g.clicks);
    });
    return true;
}

/// Presses the Play button by touch before its fifth frame, like the real built-in player,
/// then idles: the click lands in frame 6, the first frame of play.
class StubPlayer final : public InputAgent {
public:
    explicit StubPlayer(bool pressPlay) : press_(pressPlay) {}
    // The count starts anew with each player, and every autoplay run gets its own, so the press
    // falls on the same frames each time.
    void beforeFrame(Engine& e) override {
        ++calls_;
        if (calls_ == 5 && press_) e.input().touchDown(7, {540.0f, 660.0f});  // Play's centre
        if (calls_ == 6 && press_) e.input().touchUp(7);
    }

private:
    bool press_;
    int calls_ = 0;
};

// Every hook holds g by reference, so the StubGame must outlive the run. With playerPressesPlay
// false the player idles and play never begins.
GameHooks stubHooks(StubGame& g, bool playerPressesPlay = true) {
    GameHooks h;
    h.buildScene = [&g](Engine& e, std::string& error) { return buildStubScene(g, e, error); };
    h.dumpGame = [&g](Engine&, Json& out) {
        out["clicks"] = g.clicks;
        out["playing"] = g.playing;
    };
    h.makeAutoPlayer = [&g, playerPressesPlay](const std::string& mode, uint32_t seed) {
        g.playerMode = mode;
        g.playerSeeds.push_back(seed);
        g.seed = seed;
        return std::make_unique<StubPlayer>(playerPressesPlay);
    };
    // Score is the number of play frames and level a fifth of it rounded down, so both can be
    // worked out by hand: 21 frames give score 21 and level 4.
    h.runStatus = [&g] {
        RunStatus s;
        s.playing = g.playing;
        s.gameOver = g.fell;
        s.score = g.playFrames;
        s.level = g.playFrames / 5;
        s.bonus = g.clicks;
        return s;
    };
    return h;
}

class HeadlessDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders; remove_all then clears what an earlier process with the same id may
        // have left.
        dir_ = fs::temp_directory_path() /
               ("duohop-driver-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        options_.headless = true;
        options_.assetsDir = dir_.string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string writeScript(const std::string& text) {
        const std::string p = path("script.txt");
        // The temporary stream is closed at the end of this statement, so the text is written out
        // before the driver opens the file.
        std::ofstream(p) << text;
        options_.scriptPath = p;
        return p;
    }
    // Empties both streams first, so after several runs in one test they hold the last run's
    // output alone. options_ is not reset and carries over from run to run.
    int run(const GameHooks& hooks) {
        out_.str("");
        err_.str("");
        return runHeadless(options_, hooks, out_, err_);
    }
    static Json readJson(const std::string& file) {
        std::ifstream in(file);
        // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(in) << "no file " << file;
        std::stringstream text;
        text << in.rdbuf();
        return Json::parse(text.str());
    }

    fs::path dir_;
    Options options_;
    std::ostringstream out_, err_;
    StubGame game_;
};

}  // namespace

TEST_F(HeadlessDriverTest, PressClicksTheButtonAndDumpsShowTheState) {
    writeScript("0.5 press Play\n1 dump " + path("mid.json") + "\n");
    options_.seconds = 2.0;
    options_.dumpPath = path("end.json");
    ASSERT_EQ(run(stubHooks(game_)), kExitOk) << err_.str();
    EXPECT_EQ(game_.clicks, 1);
    EXPECT_TRUE(err_.str().empty()) << err_.str();

    const Json mid = readJson(path("mid.json"));
    // The clock first, then the game's members, then the engine's.
    std::vector<std::string> keys;
    for (const auto& item : mid.items()) keys.push_back(item.key());
    ASSERT_GE(keys.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
              (std::vector<std::string>{"time", "unscaledTime", "frame", "timeScale", "clicks",
                                        "playing"}));
    EXPECT_EQ(mid.at("frame").get<double>(), 60);  // the frame whose clock reads 1 s
    EXPECT_NEAR(mid.at("unscaledTime").get<double>(), 1.0, 1e-6);
    EXPECT_NEAR(mid.at("time").get<double>(), 1.0, 1e-4);
    EXPECT_EQ(mid.at("timeScale").get<double>(), 1.0);
    EXPECT_EQ(mid.at("clicks").get<double>(), 1);

    EXPECT_EQ(mid.at("camera").at("position").at(1).get<double>(), 5.0);
    EXPECT_EQ(mid.at("camera").at("position").at(2).get<double>(), -10.0);
    EXPECT_EQ(mid.at("camera").at("fieldOfView").get<double>(), 50.0);
    EXPECT_FALSE(mid.at("camera").at("orthographic").get<bool>());

    EXPECT_FALSE(mid.at("layers").at("Menu").get<bool>());
    EXPECT_TRUE(mid.at("layers").at("Hud").get<bool>());
    EXPECT_EQ(mid.at("texts").at("Label").get<std::string>(), "clicked 1");
    EXPECT_FALSE(mid.at("texts").contains("Caption")) << "texts of hidden layers are left out";

    ASSERT_EQ(mid.at("sounds").size(), 1u);
    EXPECT_EQ(mid.at("sounds").at(0).at("clip").get<std::string>(), "Audio/click");
    EXPECT_EQ(mid.at("sounds").at(0).at("position").at(2).get<double>(), 3.0);
    // The tolerance is three frames of 1/60 s, as a click is complete only when the finger lifts,
    // after the frame in which it went down.
    EXPECT_NEAR(mid.at("sounds").at(0).at("time").get<double>(), 0.5, 0.05);

    EXPECT_EQ(mid.at("prefs").at("clicks").get<double>(), 1);
    EXPECT_EQ(mid.at("prefs").at("launches").get<double>(), 1);  // a fresh memory store

    const Json end = readJson(path("end.json"));
    EXPECT_EQ(end.at("frame").get<double>(), 120);
    EXPECT_NEAR(end.at("unscaledTime").get<double>(), 2.0, 1e-6);
}

TEST_F(HeadlessDriverTest, PressOfAnAbsentOrHiddenElementStopsTheRun) {
    struct Case {
        std::string script, message;
    };
    const Case cases[] = {
        {"0.5 press Nope\n", ":1: press Nope at 0.5 s: no visible UI element named 'Nope'"},
        // The first press hides the menu, so Play is gone by the second.
        {"0.5 press Play\n# again\n1 press Play\n", ":3: press Play at 1 s: no visible UI element"},
        {"0.5 press Label\n", ":1: press Label at 0.5 s"},  // inside the hidden HUD
    };
    for (const Case& c : cases) {
        const std::string script = writeScript(c.script);
        options_.dumpPath = path("end.json");
        EXPECT_EQ(run(stubHooks(game_)), kExitUsage) << c.script;
        EXPECT_EQ(err_.str().rfind(script + c.message, 0), 0u) << err_.str();
        EXPECT_EQ(newlines(err_.str()), 1u) << err_.str();
        EXPECT_FALSE(fs::exists(path("end.json"))) << "a failed run writes no final dump";
    }
    // err_ still holds the last case, the press on Label, where nothing has hidden the menu; hence
    // Play is on offer.
    EXPECT_NE(err_.str().find("clickable now: 'Play'"), std::string::npos) << err_.str();
}

// The name a press or tap3d looked for comes from the script: in the stop message it is
// escaped and cut, both where the event is repeated and where the name is quoted.
TEST_F(HeadlessDriverTest, ANameThatFoundNothingIsEscapedAndCutInTheMessage) {
    const std::string name = "\x1b]0;owned\x07" + std::string(5000, 'N');
    for (const char* verb : {"press", "tap3d"}) {
        SCOPED_TRACE(verb);
        writeScript(std::string("0.5 ") + verb + " \"" + name + "\"\n");
        EXPECT_EQ(run(stubHooks(game_)), kExitUsage);
        const std::string m = err_.str();
        EXPECT_EQ(m.find('\x1b'), std::string::npos) << m;
        EXPECT_EQ(m.find('\x07'), std::string::npos) << m;
        EXPECT_NE(m.find(std::string(verb) + " \\x1b]0;owned\\x07NNN"), std::string::npos) << m;
        EXPECT_NE(m.find("named '\\x1b]0;owned\\x07NNN"), std::string::npos) << m;
        // The name appears twice in the message, so it has to be cut in both places: one full copy
        // alone would be over 5000 bytes.
        EXPECT_LT(m.size(), 600u) << "the 5000-byte name is cut";
        EXPECT_EQ(newlines(m), 1u) << m;
    }
}

TEST_F(HeadlessDriverTest, TapsTouchesAndKeysArriveAtTheirTimesAndPlaces) {
    writeScript(
        "0.25 tap left\n"
        "0.25 tap right\n"
        "0.5 touch-down 2 0.1 0.9\n"
        "0.6 touch-move 2 0.2 0.8\n"
        "0.7 touch-up 2\n"
        "0.75 key back\n");
    // With 0.1 s frames the 0.25 s taps wait for frame 3, which ends at 0.3 s, and the 0.75 s key
    // for frame 8. Positions are fractions of 1000 by 2000, so 0.1 0.9 becomes (100, 1800); a left
    // tap lands at a quarter of the width.
    options_.dt = 0.1;
    options_.seconds = 1.0;
    options_.width = 1000;
    options_.height = 2000;
    ASSERT_EQ(run(stubHooks(game_)), kExitOk) << err_.str();

    struct Want {
        uint64_t frame;
        TouchPhase phase;
        Vec2 position;
    };
    // Frame k ends at k × 0.1 s: an event at T is injected before the first frame ending at
    // or after T. A tap is down for one frame and up the next, at 35 % of the height.
    const Want want[] = {
        {3, TouchPhase::Began, {250, 700}},  {3, TouchPhase::Began, {750, 700}},
        {4, TouchPhase::Ended, {250, 700}},  {4, TouchPhase::Ended, {750, 700}},
        {5, TouchPhase::Began, {100, 1800}}, {6, TouchPhase::Moved, {200, 1600}},
        {7, TouchPhase::Ended, {200, 1600}},
    };
    // The loop indexes by want, so a wrong count has to stop the test here. Touch-up gives no
    // place; the finger ends where it last moved, at (200, 1600).
    ASSERT_EQ(game_.touches.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(game_.touches[i].frame, want[i].frame);
        EXPECT_EQ(game_.touches[i].phase, want[i].phase);
        EXPECT_NEAR(game_.touches[i].position.x, want[i].position.x, 1e-3);
        EXPECT_NEAR(game_.touches[i].position.y, want[i].position.y, 1e-3);
    }
    EXPECT_EQ(game_.touches[4].id, 2);
    EXPECT_NE(game_.touches[0].id, game_.touches[1].id) << "two taps in one frame are two fingers";
    EXPECT_EQ(game_.backKeyFrames, (std::vector<uint64_t>{8}));
}

// Scaled time stands still after the first frames. A script timed by it would never reach 1 s, and
// neither the press nor the dump would happen.
TEST_F(HeadlessDriverTest, ScriptTimeIsUnscaledSoEventsFireWhilePaused) {
    game_.pauseAtStart = true;
    writeScript("1 press Play\n1.5 dump " + path("paused.json") + "\n");
    options_.seconds = 2.0;
    ASSERT_EQ(run(stubHooks(game_)), kExitOk) << err_.str();
    EXPECT_EQ(game_.clicks, 1);
    const Json d = readJson(path("paused.json"));
    EXPECT_EQ(d.at("timeScale").get<double>(), 0.0);
    EXPECT_NEAR(d.at("unscaledTime").get<double>(), 1.5, 1e-6);
    EXPECT_LT(d.at("time").get<double>(), 0.05);  // only the frames before the pause counted
    EXPECT_EQ(d.at("texts").at("Label").get<std::string>(), "clicked 1");
}

// 1 s in frames of 0.25 s is 4 frames, and the 10 s default in frames of 0.5 s is 20. A length of
// 0 runs no frame at all but still writes the final dump.
TEST_F(HeadlessDriverTest, RunLengthInFramesOrSeconds) {
    struct Case {
        std::optional<double> seconds;
        std::optional<uint64_t> frames;
        double dt;
        double frame;
    };
    const Case cases[] = {{std::nullopt, 7, 1.0 / 60.0, 7},
                          {1.0, std::nullopt, 0.25, 4},
                          {std::nullopt, std::nullopt, 0.5, 20},  // 10 s by default
                          {0.0, std::nullopt, 1.0 / 60.0, 0}};
    for (const Case& c : cases) {
        // Both optionals and dt are assigned for every case, empty values included, because
        // options_ keeps what the previous case set.
        options_.seconds = c.seconds;
        options_.frames = c.frames;
        options_.dt = c.dt;
        options_.dumpPath = path("end.json");
        ASSERT_EQ(run(stubHooks(game_)), kExitOk) << err_.str();
        EXPECT_EQ(readJson(path("end.json")).at("frame").get<double>(), c.frame) << c.dt;
    }
}

TEST_F(HeadlessDriverTest, EventsAfterTheEndWarnOnce) {
    writeScript("0.5 tap left\n3 tap left\n4 key back\n");
    options_.seconds = 1.0;
    ASSERT_EQ(run(stubHooks(game_)), kExitOk);
    const std::string err = err_.str();
    EXPECT_NE(err.find("script.txt:2 and 1 later event(s) come after the end of the run at 1 s"),
              std::string::npos)
        << err;
    EXPECT_EQ(newlines(err), 1u);
}

TEST_F(HeadlessDriverTest, ABadScriptFailsBeforeTheSceneIsBuilt) {
    const std::string script = writeScript("0 tap left\n0.5 touch-down 1 0.5 2\n");
    EXPECT_EQ(run(stubHooks(game_)), kExitUsage);
    EXPECT_EQ(err_.str(), script + ":2: Y 2 is outside 0..1 (a fraction of the screen)\n");
    EXPECT_EQ(game_.builds, 0);
}

TEST_F(HeadlessDriverTest, SetUpAndOutputFailuresHaveTheirOwnStatus) {
    struct Case {
        std::string name;
        std::function<void(Options&, StubGame&)> arrange;
        int status;
        std::string mentions;
    };
    const std::string dir = dir_.string();
    // What stops the run before its first frame gives kExitSetup; a dump that cannot be written,
    // at the end or in mid-run, gives kExitRunFailed.
    const Case cases[] = {
        {"missing asset", [](Options&, StubGame& g) { g.missingAsset = "Sprites/ball"; },
         kExitSetup, "missing Sprites/ball"},
        {"no asset folder", [&](Options& o, StubGame&) { o.assetsDir = dir + "/none"; }, kExitSetup,
         "the asset folder " + dir + "/none does not exist"},
        {"prefs is a folder", [&](Options& o, StubGame&) { o.prefsPath = dir; }, kExitSetup,
         "cannot use preferences file " + dir},
        {"dump into a missing folder",
         [&](Options& o, StubGame&) { o.dumpPath = dir + "/no/such/out.json"; }, kExitRunFailed,
         "cannot write " + dir + "/no/such/out.json"},
        {"script dump into a missing folder",
         [&](Options& o, StubGame&) {
             // Half a second is run below, so the dump due at 0.1 s is tried during the run, and
             // its message names the script line.
             std::ofstream(dir + "/s.txt") << "0.1 dump " << dir << "/no/x.json\n";
             o.scriptPath = dir + "/s.txt";
         },
         kExitRunFailed, dir + "/s.txt:1: dump " + dir + "/no/x.json: cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case changes options_ in place, so they are put back afterwards; otherwise the missing
        // asset folder of one case would also fail the next.
        Options saved = options_;
        StubGame g;
        c.arrange(options_, g);
        options_.seconds = 0.5;
        EXPECT_EQ(run(stubHooks(g)), c.status);
        EXPECT_NE(err_.str().find(c.mentions), std::string::npos) << err_.str();
        EXPECT_EQ(newlines(err_.str()), 1u) << err_.str();
        options_ = saved;
    }
}

TEST_F(HeadlessDriverTest, AutoplayRunsEachSeedOnAFreshEngineAndReports) {
    game_.fallAfterFrames = 10;  // even seeds fall after 10 frames of play
    options_.autoplay = true;
    options_.autoplayMode = "human";
    options_.runs = 3;
    options_.seed = 4;
    options_.runSeconds = 1.0;
    options_.dt = 0.05;
    options_.dumpPath = path("last.json");
    ASSERT_EQ(run(stubHooks(game_)), kExitOk) << err_.str();

    EXPECT_EQ(game_.builds, 3);
    EXPECT_EQ(game_.playerSeeds, (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_EQ(game_.playerMode, "human");

    std::vector<Json> lines;
    std::istringstream in(out_.str());
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    ASSERT_EQ(lines.size(), 4u) << out_.str();
    // Play begins in frame 6. An even seed falls on its tenth play frame, frame 15, nine frames of
    // 0.05 s later: 0.45 s. Seed 5 runs until 1 s after frame 6, which is frame 26; both ends
    // count, so its score is 21.
    const struct {
        double seed;
        const char* ended;
        double score;
        double seconds;
    } want[] = {{4, "fall", 10, 0.45}, {5, "time", 21, 1.0}, {6, "fall", 10, 0.45}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].at("run").get<double>(), i + 1);
        EXPECT_EQ(lines[i].at("seed").get<double>(), want[i].seed);
        EXPECT_EQ(lines[i].at("ended").get<std::string>(), want[i].ended);
        EXPECT_EQ(lines[i].at("score").get<double>(), want[i].score);
        EXPECT_EQ(lines[i].at("level").get<double>(), static_cast<int>(want[i].score) / 5);
        EXPECT_EQ(lines[i].at("bonus").get<double>(), 1);
        EXPECT_NEAR(lines[i].at("seconds").get<double>(), want[i].seconds, 1e-9);
    }
    const Json& sum = lines[3];
    EXPECT_EQ(sum.at("runs").get<double>(), 3);
    EXPECT_EQ(sum.at("survived").get<double>(), 1);
    EXPECT_EQ(sum.at("falls").get<double>(), 2);
    EXPECT_EQ(sum.at("stuck").get<double>(), 0);
    EXPECT_EQ(sum.at("minScore").get<double>(), 10);
    EXPECT_EQ(sum.at("q1Score").get<double>(), 10);
    EXPECT_EQ(sum.at("medianScore").get<double>(), 10);
    // Quartiles are interpolated between the sorted scores. For 10, 10, 21 the third quartile sits
    // at index 0.75 * 2 = 1.5, halfway from 10 to 21: 15.5.
    EXPECT_EQ(sum.at("q3Score").get<double>(), 15.5);
    EXPECT_EQ(sum.at("maxScore").get<double>(), 21);
    EXPECT_EQ(sum.at("lastedMinute").get<double>(), 0);

    // The dump is of the last run, on its own fresh preference store.
    const Json last = readJson(path("last.json"));
    EXPECT_EQ(last.at("prefs").at("launches").get<double>(), 1);
    EXPECT_FALSE(last.at("playing").get<bool>());
}

TEST_F(HeadlessDriverTest, AutoplayRunsShareAnExplicitPreferenceFile) {
    options_.autoplay = true;
    options_.runs = 3;
    options_.runSeconds = 0.5;
    options_.dt = 0.05;
    options_.prefsPath = path("prefs.db");
    options_.dumpPath = path("last.json");
    ASSERT_EQ(run(stubHooks(game_)), kExitOk) << err_.str();
    // Each build reads launches from the file, adds one and saves it, so three runs in turn leave
    // 3; separate stores would show 1.
    EXPECT_EQ(readJson(path("last.json")).at("prefs").at("launches").get<double>(), 3);
}

// The last save comes before the final dump, so the dump tells what the file holds when the
// run ends: a value set after the game's last save (the click) is stored by the save before
// exit, and the dump lists it as stored, not as pending.
TEST_F(HeadlessDriverTest, TheFinalDumpShowsWhatTheSaveBeforeExitStored) {
    writeScript("0.5 press Play\n");
    options_.seconds = 1.0;
    options_.prefsPath = path("prefs.db");
    options_.dumpPath = path("end.json");
    ASSERT_EQ(run(stubHooks(game_)), kExitOk) << err_.str();
    const Json end = readJson(path("end.json"));
    EXPECT_EQ(end.at("prefs").at("clicks").get<double>(), 1);
    EXPECT_FALSE(end.at("prefsPending").contains("clicks"))
        << jsonText(end.at("prefsPending"), false);
    EXPECT_TRUE(end.at("prefsSaveFailure").is_null());

    // Without a script nothing presses Play in the second run, so a clicks value of 1 can only
    // have come from the file the first run saved.
    options_.scriptPath.clear();
    options_.seconds = 0.1;
    options_.dumpPath = path("reopened.json");
    ASSERT_EQ(run(stubHooks(game_)), kExitOk) << err_.str();
    EXPECT_EQ(readJson(path("reopened.json")).at("prefs").at("clicks").get<double>(), 1)
        << "the file holds what the dump called stored";
}

TEST_F(HeadlessDriverTest, AutoplayThatNeverStartsIsReportedStuck) {
    options_.autoplay = true;
    options_.dt = 0.25;
    // The agent never touches Play, so runStatus reports neither playing nor gameOver, and the run
    // ends as stuck with 0 s of play; the whole command then fails.
    ASSERT_EQ(run(stubHooks(game_, /*playerPressesPlay=*/false)), kExitRunFailed);
    std::istringstream in(out_.str());
    std::string first;
    std::getline(in, first);
    const Json line = Json::parse(first);
    EXPECT_EQ(line.at("ended").get<std::string>(), "stuck");
    EXPECT_EQ(line.at("seconds").get<double>(), 0);
    EXPECT_NE(err_.str().find("never started playing"), std::string::npos) << err_.str();
}
