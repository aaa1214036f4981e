#pragma once
// Drives the real authored scene headless, through injected touches only.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/scene/GameScene.h"
#include "platform/app/SaveNotice.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/ScreenSide.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/services/Services.h"
#include "platform/services/local/LocalGamesServices.h"
#include "platform/time/WallClock.h"
#include "platform/ui/UI.h"
#include "scenarios/BoardStandIn.h"

namespace scenario {

class GameFixture : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60.0;

    /// Builds and launches the scene on a fresh in-memory store (or the one given).
    void boot(std::unique_ptr<engine::PrefStore> prefs = nullptr, uint32_t seed = 7) {
        engine::EngineConfig config;
        config.seed = seed;
        config.assetRoot = DUOHOP_TEST_ASSETS;
        config.prefs = std::move(prefs);
        config.virtualWallClock = true;  // back-key timings repeat
        engine::LocalGamesServices::Options games;
        games.declineSignIn = signedOut_;
        games.playerName = "tester";
        games.now = [this] { return engine_->wallClock().now(); };
        auto local = std::make_unique<engine::LocalGamesServices>(std::move(games));
        if (scoreServer_)
            config.games = std::make_unique<BoardStandIn>(std::move(local));
        else
            config.games = std::move(local);
        engine_ = std::make_unique<engine::Engine>(std::move(config));
        std::string error;
        ASSERT_TRUE(game::buildGameScene(*engine_, error, &refs_)) << error;
        if (saveNotice_) engine::SaveNotice::addTo(*engine_);  // as both drivers add it
        engine_->launch();
        frames(2);
    }
    void TearDown() override { engine_.reset(); }

    engine::Engine& engine() { return *engine_; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(kDt);
    }
    void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }

    bool visible(const std::string& name) {
        auto* obj = engine_->scene().find(name);
        return obj && obj->activeInHierarchy();
    }
    /// Taps the centre of a visible UI element, as a finger would: down, then up a frame later.
    void press(const std::string& name) {
        // Shown by a call between frames: lay out first, as the next frame's touches see it.
        engine_->layoutUi();
        const engine::UIElement* element = engine_->ui().visibleElement(name);
        ASSERT_NE(element, nullptr) << name << " is not visible";
        engine_->input().tap(900, element->screenRect().center());
        frames(2);
    }
    /// Taps the centre of a shown 3D object where the main camera sees it: down, then up a
    /// frame later, through the engine's touch routing like any finger.
    void tap3d(const std::string& name) {
        auto* obj = engine_->scene().find(name);
        ASSERT_NE(obj, nullptr) << name;
        ASSERT_TRUE(obj->activeInHierarchy()) << name << " is not shown";
        const engine::Vec3 p = engine_->mainCamera()->worldToScreenPoint(obj->position());
        engine_->input().touchDown(902, {p.x, p.y});
        frames(1);
        engine_->input().touchUp(902);
        frames(1);
    }
    /// A short touch on one half of the screen, where every tap on a half lands.
    void tap(bool left) {
        const auto side = left ? engine::ScreenSide::Left : engine::ScreenSide::Right;
        engine_->input().tap(901, engine::tapPoint(side, engine_->screenSize()));
        frames(1);
    }
    /// Puts a finger down at a fraction of the screen (from the bottom-left); lift it yourself.
    void fingerDown(int id, float fx, float fy = 0.35f) {
        const engine::Vec2 s = engine_->screenSize();
        engine_->input().touchDown(id, {s.x * fx, s.y * fy});
    }
    template <class T>
    T& on(engine::SceneObject* obj) {
        return *obj->get<T>();
    }
    std::string text(const std::string& name) {
        return engine_->scene().find(name)->get<engine::Text>()->text();
    }
    /// From the home screen into a run, through the how-to-play screen when it shows.
    void startRun() {
        press("PlayButton");
        if (visible("How2PlayLayer")) press("How2PlayPlayButton");
    }

    engine::LocalGamesServices& games() {
        return dynamic_cast<engine::LocalGamesServices&>(engine_->games());
    }

    std::unique_ptr<engine::Engine> engine_;
    game::SceneRefs refs_;
    bool signedOut_ = false;   ///< set before boot: the player declines the sign-in
    bool saveNotice_ = false;  ///< set before boot: the scene gets the drivers' save notice
    /// Set before boot: the games client has a score server whose boards the test sets.
    bool scoreServer_ = false;
};

}  // namespace scenario
