// The app's lifecycle in a real window: SDL's application events pushed mid-run (background,
// foreground, low memory, terminating) and a GL context destroyed and made anew mid-run.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/GameController.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/Constants.h"
#include "game/persistence/SharedPreferences.h"
#include "game/scene/GameHooksFactory.h"
#include "game/services/SoundEffectsHelper.h"
#include "platform/app/sdl/SdlWindowedDriver.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefStore.h"
#include "platform/prefs/sqlite/SqlitePrefStore.h"
#include "platform/render/gl/GlHeaders.h"
#include "platform/time/FrameClock.h"
#include "scenarios/ProcessHelpers.h"
#include "support/ScopedEnv.h"

namespace {

using engine::Engine;
using game::ApplicationModel;

constexpr int kW = 270, kH = 480;
constexpr const char* kProbeKey = "lifecycle_probe";
/// A frame by which the built-in player is in a run (checked where it matters).
constexpr uint64_t kPlaying = 150;
/// A frame by which it has scored (checked too).
constexpr uint64_t kScored = 420;

/// The built-in player, and a window onto the engine it plays on.
class Player final : public engine::InputAgent {
public:
    explicit Player(std::unique_ptr<engine::InputAgent> inner) : inner_(std::move(inner)) {}
    void beforeFrame(Engine& e) override {
        engine = &e;
        inner_->beforeFrame(e);
    }
    Engine* engine = nullptr;

private:
    std::unique_ptr<engine::InputAgent> inner_;
};

void push(Uint32 type) {
    SDL_Event ev{};
    ev.type = type;
    SDL_PushEvent(&ev);
}

/// The frame as drawn, RGBA, bottom row first.
std::vector<uint8_t> readFrame(int width, int height) {
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

/// Largest difference of one channel, and how many pixels differ by more than 2.
std::pair<int, size_t> compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int worst = 0;
    size_t off = 0;
    for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a[i + c]) - int(b[i + c])));
        worst = std::max(worst, d);
        off += d > 2;
    }
    return {worst, off};
}

/// Pixels brighter than the dark background: the frame shows something.
size_t litPixels(const std::vector<uint8_t>& px) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) n += px[i] + px[i + 1] + px[i + 2] > 150;
    return n;
}

/// The value of `key` in the preference file as a fresh connection sees it, as another process
/// would.
int stored(const std::string& file, const std::string& key) {
    engine::SqlitePrefStore::Options quiet;
    quiet.warnOnStderr = false;
    auto opened = engine::SqlitePrefStore::open(file, quiet);
    return opened.store->getInt(key, -1);
}

/// The value of `key` as another program reads it: the sqlite3 shell in a process of its own
/// (-1 when the key is not stored, -3 when the shell failed).
int storedForAnotherProcess(const std::string& file, const std::string& key) {
    const std::string cmd =
        "sqlite3 -readonly '" + file + "' \"SELECT value FROM prefs WHERE key='" + key + "'\" 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return -3;
    char line[64] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0) return -3;
    return got ? std::atoi(line) : -1;
}

/// Runs the game in a window with the built-in player on fixed frames; `atFrame[k]` runs after
/// frame k was shown (it may push events), `onRender` after each frame is drawn.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        options_.assetsDir = DUOHOP_TEST_ASSETS;
        options_.width = kW;
        options_.height = kH;
        options_.seed = 3;
        options_.prefsPath = dir_.file("prefs.db");
    }

    int run(uint64_t lastFrame, bool bloom = false) {
        engine::WindowExtras extras;
        extras.bloom = bloom;  // off where it is not what the test is about: faster
        auto player = std::make_unique<Player>(hooks_.makeAutoPlayer("perfect", options_.seed));
        player_ = player.get();
        extras.agent = std::move(player);
        extras.fixedFrames = true;
        extras.vsync = false;
        extras.onFrame = [this, lastFrame](const engine::WindowFrameTiming& t) {
            shown_.push_back(t.frame);
            textBuilds_[t.frame] = t.textBuilds;
            if (auto it = atFrame_.find(t.frame); it != atFrame_.end()) it->second();
            return t.frame < lastFrame;
        };
        extras.afterRender = [this](int w, int h) {
            if (onRender_) onRender_(w, h);
        };
        return engine::SdlWindowedDriver(options_, hooks_, std::move(extras)).run();
    }
    Engine& engine() const { return *player_->engine; }
    int storedValue(const std::string& key) const { return stored(options_.prefsPath, key); }

    scenario::TempDir dir_;
    engine::Options options_;
    const engine::GameHooks hooks_ = game::makeGameHooks();
    Player* player_ = nullptr;
    std::map<uint64_t, std::function<void()>> atFrame_;
    std::function<void(int, int)> onRender_;
    std::vector<uint64_t> shown_;
    std::map<uint64_t, uint64_t> textBuilds_;
};

}  // namespace

TEST_F(LifecycleTest, BackgroundPausesFlushesAndComesBackToThePauseScreen) {
    const uint64_t away = kScored;
    int scoreBefore = -1;
    std::atomic<int> storedWhileAway{-2};
    std::atomic<bool> audioSilencedWhileAway{false};
    size_t musicChangesBefore = 0;
    std::vector<std::string> musicChangesAway;
    Uint32 wentAway = 0, cameBack = 0;
    size_t rendersBefore = 0, renders = 0;
    onRender_ = [&](int, int) { ++renders; };

    struct Away {
        std::atomic<int>* stored;
        std::string file;
    } ctx{&storedWhileAway, options_.prefsPath};
    atFrame_[away] = [&] {
        ASSERT_TRUE(game::GameController::gameStatus) << "the player never started";
        scoreBefore = ApplicationModel::score;
        ASSERT_GT(scoreBefore, 0) << "a score to keep";
        // A value set but not yet flushed: only the move to the background writes it.
        engine().prefs().setInt(kProbeKey, 1234);
        ASSERT_EQ(storedForAnotherProcess(options_.prefsPath, kProbeKey), -1);
        rendersBefore = renders;
        musicChangesBefore = engine().audio().musicChanges().size();
        wentAway = SDL_GetTicks();
        push(SDL_APP_WILLENTERBACKGROUND);
        push(SDL_APP_DIDENTERBACKGROUND);
        // While the app waits in the background, another connection reads the file; then
        // the app is brought back.
        SDL_AddTimer(
            400,
            [](Uint32, void* p) -> Uint32 {
                auto* c = static_cast<Away*>(p);
                c->stored->store(storedForAnotherProcess(c->file, kProbeKey));
                push(SDL_APP_WILLENTERFOREGROUND);
                push(SDL_APP_DIDENTERFOREGROUND);
                return 0;
            },
            &ctx);
    };
    atFrame_[away + 1] = [&] {
        cameBack = SDL_GetTicks();
        audioSilencedWhileAway = engine().audio().suspended();
        const auto& changes = engine().audio().musicChanges();
        for (size_t i = musicChangesBefore; i < changes.size(); ++i)
            musicChangesAway.push_back(changes[i].action);
    };
    const uint64_t last = away + 90;
    atFrame_[last] = [&] {
        // A second and a half later the game still waits for the player.
        EXPECT_FALSE(game::GameController::gameStatus);
        EXPECT_EQ(engine().clock().timeScale(), 0.0f);
        EXPECT_EQ(ApplicationModel::score, scoreBefore) << "the score is kept";
        bool pauseShown = false;
        for (const auto& obj : engine().scene().objects())
            if (obj->name() == "PauseLayer") pauseShown = obj->activeInHierarchy();
        EXPECT_TRUE(pauseShown);
        EXPECT_FALSE(engine().audio().suspended());
        EXPECT_TRUE(engine().audio().musicPaused()) << "the music waits with the paused run";
    };
    ASSERT_EQ(run(last), engine::kExitOk);

    EXPECT_EQ(storedWhileAway.load(), 1234)
        << "another process reads the preferences flushed on the way out";
    EXPECT_GE(cameBack - wentAway, 400u) << "the app stayed away until brought back";
    EXPECT_FALSE(audioSilencedWhileAway.load()) << "sound comes back with the app";
    // Silenced on the way out and woken on the way back, before any frame ran in between.
    ASSERT_GE(musicChangesAway.size(), 2u);
    EXPECT_EQ(musicChangesAway[0], "suspend");
    EXPECT_EQ(musicChangesAway[1], "wake");
    // Nothing was drawn in the background, and no frame ran: the frames go on where they were.
    ASSERT_GE(shown_.size(), 2u);
    for (size_t i = 1; i < shown_.size(); ++i) ASSERT_EQ(shown_[i], shown_[i - 1] + 1);
    EXPECT_EQ(renders, shown_.size());
    EXPECT_EQ(rendersBefore, away + 1);
}

TEST_F(LifecycleTest, ALostGlContextIsRebuiltAndTheNextFrameLooksTheSame) {
    // In the background and back: the pause screen holds still, so frames compare.
    const uint64_t away = kPlaying;
    atFrame_[away] = [&] {
        ASSERT_TRUE(game::GameController::gameStatus) << "the player never started";
        push(SDL_APP_WILLENTERBACKGROUND);
        push(SDL_APP_DIDENTERFOREGROUND);
    };
    const uint64_t lose = away + 10;
    std::vector<uint8_t> control, before, after;
    SDL_GLContext lost = nullptr, made = nullptr;
    onRender_ = [&](int w, int h) {
        const uint64_t next = shown_.empty() ? 0 : shown_.back() + 1;
        if (next == lose - 1) control = readFrame(w, h);
        if (next == lose) before = readFrame(w, h);
        if (next == lose + 1) after = readFrame(w, h);
    };
    atFrame_[lose] = [&] {
        // What Android does with the surface: the context and every GPU object in it go.
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        lost = SDL_GL_GetCurrentContext();
        SDL_GL_DeleteContext(lost);
        made = SDL_GL_CreateContext(window);
        ASSERT_NE(made, nullptr) << SDL_GetError();
        SDL_GL_MakeCurrent(window, made);
        push(SDL_RENDER_DEVICE_RESET);
    };
    SDL_GLContext current = nullptr;
    atFrame_[lose + 1] = [&] { current = SDL_GL_GetCurrentContext(); };
    ASSERT_EQ(run(lose + 2, /*bloom=*/true), engine::kExitOk);  // its buffers are rebuilt too

    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(current, made);
    EXPECT_GT(litPixels(before), static_cast<size_t>(kW * kH / 50)) << "the pause screen shows";
    const auto [controlWorst, controlOff] = compare(control, before);
    ASSERT_EQ(controlOff, 0u) << "the paused frame must hold still for the comparison";
    const auto [worst, off] = compare(before, after);
    EXPECT_LE(worst, 2) << off << " pixels differ";
    // The texts were drawn again from nothing in the new context.
    EXPECT_LT(textBuilds_.at(lose + 1), textBuilds_.at(lose));
}

TEST_F(LifecycleTest, LowMemoryDropsTextTexturesThatTheNextFrameBuildsAgain) {
    const uint64_t at = kPlaying;
    std::vector<uint8_t> before, after;
    onRender_ = [&](int w, int h) {
        const uint64_t next = shown_.empty() ? 0 : shown_.back() + 1;
        if (next == at + 1) before = readFrame(w, h);
        if (next == at + 2) after = readFrame(w, h);
    };
    // Paused first, so the two frames compare.
    atFrame_[at - 5] = [&] {
        ASSERT_TRUE(game::GameController::gameStatus) << "the player never started";
        push(SDL_APP_DIDENTERBACKGROUND);
        push(SDL_APP_DIDENTERFOREGROUND);
    };
    atFrame_[at + 1] = [&] { push(SDL_APP_LOWMEMORY); };
    ASSERT_EQ(run(at + 3), engine::kExitOk);
    EXPECT_GT(textBuilds_.at(at + 2), textBuilds_.at(at + 1)) << "texts were built again";
    EXPECT_EQ(textBuilds_.at(at + 3), textBuilds_.at(at + 2)) << "and then kept";
    EXPECT_LE(compare(before, after).first, 2);
}

TEST_F(LifecycleTest, TerminatingFlushesAndEndsTheRun) {
    const uint64_t at = 30;
    atFrame_[at] = [&] {
        engine().prefs().setInt(kProbeKey, 99);
        push(SDL_APP_TERMINATING);
    };
    options_.dumpPath = dir_.file("end.json");
    ASSERT_EQ(run(at + 600), engine::kExitOk);
    EXPECT_EQ(shown_.back(), at) << "no frame after the OS said it ends the app";
    EXPECT_EQ(storedValue(kProbeKey), 99);
    EXPECT_TRUE(std::filesystem::exists(options_.dumpPath)) << "the run ends as it would";
}

namespace {

/// Loudness (RMS) of 16-bit stereo sound in windows of `frames` frames.
std::vector<double> loudness(const std::string& raw, size_t frames) {
    std::vector<double> out;
    const size_t n = raw.size() / sizeof(int16_t);
    std::vector<int16_t> s(n);
    std::memcpy(s.data(), raw.data(), n * sizeof(int16_t));
    for (size_t at = 0; at + frames * 2 <= n; at += frames * 2) {
        double sum = 0.0;
        for (size_t i = at; i < at + frames * 2; ++i) sum += double(s[i]) * s[i];
        out.push_back(std::sqrt(sum / double(frames * 2)));
    }
    return out;
}

/// Stretches of loud (true) and silent (false) windows, with their lengths; the soft
/// windows in between (a fade) join neither.
std::vector<std::pair<bool, int>> stretches(const std::vector<double>& level) {
    std::vector<std::pair<bool, int>> out;
    for (double l : level) {
        if (l > 300.0 || l < 1.0) {
            const bool loud = l > 300.0;
            if (out.empty() || out.back().first != loud) out.push_back({loud, 0});
            ++out.back().second;
        }
    }
    return out;
}

}  // namespace

TEST_F(LifecycleTest, TheMixerPlaysTheMusicHoldsItWithThePauseAndStopsItAtTheSwitch) {
    // SDL's disk driver writes what would go to the sound card into a file, at roughly the pace
    // of a sound card; the frames are held to real time too, so the file follows the frames in
    // order (its stretches are not exact to the frame).
    const std::string raw = dir_.file("heard.raw");
    // Scoped: the other tests of this process keep the dummy driver the suite runs with (a
    // real one may write into HOME).
    const testsupport::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    const testsupport::ScopedEnv rawFile("SDL_DISKAUDIOFILE", raw);
    {
        // Effects off, so only the music can be heard.
        auto opened = engine::SqlitePrefStore::open(options_.prefsPath, {});
        opened.store->setInt(game::Constants::SOUND_EFFECT_FLAG, 0);
        opened.store->flush();
        ASSERT_EQ(opened.store->saveFailure(), "");
    }
    const uint64_t pauseAt = kPlaying, resumeAt = pauseAt + 60, offAt = resumeAt + 90,
                   last = offAt + 60;
    game::GameController* controller = nullptr;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 firstShown = 0;
    for (uint64_t f = 0; f <= last; ++f) {
        atFrame_[f] = [&, f] {
            if (f == 0) firstShown = SDL_GetPerformanceCounter();
            const double due = static_cast<double>(f) * options_.dt;
            while (static_cast<double>(SDL_GetPerformanceCounter() - firstShown) / freq < due)
                SDL_Delay(1);
            if (!controller)
                controller = engine().scene().find("GameController")->get<game::GameController>();
            if (f == pauseAt) {
                ASSERT_TRUE(game::GameController::gameStatus) << "the player never started";
                controller->PauseGame();
            }
            if (f == resumeAt) {
                engine().scene().find("PauseLayer")->setActive(false);
                controller->Pause2Play();
            }
            if (f == offAt) {  // what the home screen's music switch does
                game::SharedPreferences::ToogleBackgroundSound();
                controller->object().get<game::SoundEffectsHelper>()->setSoundFlg();
            }
        };
    }
    const int status = run(last);
    ASSERT_EQ(status, engine::kExitOk);

    const auto level = loudness(scenario::readFile(raw), 4410);  // tenths of a second
    const auto parts = stretches(level);
    std::string seen;
    for (const auto& [loud, n] : parts)
        seen += (loud ? "loud " : "silent ") + std::to_string(n) + ", ";
    // Heard from the start (it rises in), held silent for the second of the pause, heard again,
    // and gone after the switch: loud, silent, loud, silent.
    ASSERT_GE(parts.size(), 4u) << seen;
    const size_t end = parts.size() - 1;
    EXPECT_FALSE(parts[end].first) << seen;
    EXPECT_GE(parts[end].second, 5) << "a second after the switch: " << seen;
    EXPECT_TRUE(parts[end - 1].first) << seen;
    EXPECT_GE(parts[end - 1].second, 10) << "a second and a half after the pause: " << seen;
    EXPECT_FALSE(parts[end - 2].first) << seen;
    EXPECT_GE(parts[end - 2].second, 5) << "the second of the pause: " << seen;
    EXPECT_TRUE(parts[end - 3].first) << seen;
    EXPECT_GE(parts[end - 3].second, 15) << "two and a half seconds before it: " << seen;
    EXPECT_LT(level.front(), 300.0) << "it rises in from silence";
}
