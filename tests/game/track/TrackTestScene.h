#pragma once
// A minimal track scene for the track tests: two parked balls (inactive objects, so only their
// position and run speed matter), a cube pool with renderers, a bonus pool, both factories
// and the spawner. Built and launched on construction; the cube pool is then reset once, as
// the first run does, so every cube starts free.

#include <cstdint>
#include <string>
#include <vector>

#include "game/balls/Ball3D.h"
#include "game/track/MapBonus.h"
#include "game/track/MapBonusFactory.h"
#include "game/track/MapCube.h"
#include "game/track/MapCubeFactory.h"
#include "game/track/MapManager.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderers.h"

namespace game::test {

/// Exposes the cube an item rides on.
class BonusProbe : public MapBonus {
public:
    MapCube* cube() const { return mapCube; }
};

struct TrackSceneOptions {
    uint32_t seed = 1;
    int cubes = 16;
    int bonuses = 16;
    bool bonusesBeforeCubes = false;  ///< scene order: bonus items update before the cubes
    float ballSpeed = 8.0f;
};

inline engine::EngineConfig seededConfig(uint32_t seed) {
    engine::EngineConfig config;
    config.seed = seed;
    return config;
}

struct TrackScene {
    explicit TrackScene(TrackSceneOptions options = {}) : engine(seededConfig(options.seed)) {
        auto& scene = engine.scene();
        ballLeft = &makeBall("BallLeft", MapCube::X_LL, options.ballSpeed);
        ballRight = &makeBall("BallRight", MapCube::X_RR, options.ballSpeed);
        if (options.bonusesBeforeCubes) makeBonuses(options.bonuses);
        for (int i = 0; i < options.cubes; ++i) {
            auto& obj = scene.create("Cube" + std::to_string(i));
            obj.add<engine::MeshRenderer>();
            auto& cube = obj.add<MapCube>();
            cube.ballLeft = ballLeft;
            cube.ballRight = ballRight;
            cubes.push_back(&cube);
        }
        if (!options.bonusesBeforeCubes) makeBonuses(options.bonuses);
        auto& managerObj = scene.create("MapManager");
        cubeFactory = &managerObj.add<MapCubeFactory>();
        bonusFactory = &managerObj.add<MapBonusFactory>();
        manager = &managerObj.add<MapManager>();
        cubeFactory->mapCubes = cubes;
        for (auto* b : bonuses) bonusFactory->mapBonuses.push_back(b);
        manager->mapCubeFactory = cubeFactory;
        manager->mapBonusFactory = bonusFactory;
        engine.launch();
        cubeFactory->resetAll();
    }

    /// Runs frames of `dt` seconds until `seconds` have passed.
    void run(double seconds, double dt = 1.0 / 60.0) {
        const int frames = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < frames; ++i) engine.frame(dt);
    }

    void setBallsZ(float leftZ, float rightZ) {
        moveZ(*ballLeft, leftZ);
        moveZ(*ballRight, rightZ);
    }

    engine::Engine engine;
    Ball3D* ballLeft = nullptr;
    Ball3D* ballRight = nullptr;
    std::vector<MapCube*> cubes;
    std::vector<BonusProbe*> bonuses;
    MapCubeFactory* cubeFactory = nullptr;
    MapBonusFactory* bonusFactory = nullptr;
    MapManager* manager = nullptr;

private:
    Ball3D& makeBall(const char* name, float x, float speed) {
        auto& obj = engine.scene().create(name);
        obj.setActive(false);
        obj.setPosition({x, 0.7f, 0.0f});
        auto& ball = obj.add<Ball3D>();
        ball.runVelocity = {0.0f, 0.0f, speed};
        return ball;
    }
    void makeBonuses(int count) {
        for (int i = 0; i < count; ++i) {
            auto& obj = engine.scene().create("Bonus" + std::to_string(i));
            bonuses.push_back(&obj.add<BonusProbe>());
        }
    }
    static void moveZ(Ball3D& ball, float z) {
        engine::Vec3 p = ball.object().position();
        p.z = z;
        ball.object().setPosition(p);
    }
};

}  // namespace game::test
