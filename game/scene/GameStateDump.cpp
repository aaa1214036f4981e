/*
 * Turns the running game's state into JSON members of the object passed in. dumpGameState takes
 * shared values from ApplicationModel and GameController, reaches the rest through components on
 * the objects in SceneRefs, and hands each ball to dumpBall. Cubes and bonuses off the map are
 * filtered out, so those arrays describe the current track, not the factories' whole lists.
 */
#include "game/scene/GameStateDump.h"

#include "game/balls/Ball3D.h"
#include "game/flow/GameController.h"
#include "game/model/ApplicationModel.h"
#include "game/scene/ShopStateDump.h"
#include "game/services/CommonHelper.h"
#include "game/track/MapBonus.h"
#include "game/track/MapBonusFactory.h"
#include "game/track/MapCube.h"
#include "game/track/MapCubeFactory.h"
#include "game/track/MapManager.h"
#include "game/ui/ButtonsAnimManager.h"
#include "game/ui/FadeInOutAnim.h"
#include "platform/app/Json.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderers.h"
#include "platform/time/Timers.h"
#include "platform/ui/UI.h"

namespace game {

namespace {

const char* stateName(GameStates s) {
    switch (s) {
        case GameStates::Start:
            return "Start";
        case GameStates::Playing:
            return "Playing";
        case GameStates::Pause:
            return "Pause";
        case GameStates::GameOver:
            return "GameOver";
    }
    // Reached by a value outside the four cases, which then reads as Start.
    return "Start";
}

// Members are assigned one by one rather than from initializer lists, which build (and free) a
// two-element array per member first.
void dumpBall(engine::Json& out, engine::SceneObject& obj) {
    const Ball3D& ball = *obj.get<Ball3D>();
    // Nine is the number of members set below; keep the two in step.
    out = engine::jsonObject(9);
    out["name"] = obj.name();
    // The object's own position: the sinking that RunLooks draws after a fall goes into the
    // DrawLook offset and does not show here.
    out["position"] = engine::toJson(obj.position());
    out["velocity"] = engine::toJson(ball.rb ? ball.rb->velocity() : Vec3(0.0f));
    out["isJumping"] = ball.isJumping;
    out["atleftPosition"] = ball.atleftPosition;
    out["isRunning"] = ball.isRunning;
    out["runSpeed"] = ball.getSpeed();
    out["gravity"] = ball.rb ? ball.rb->useGravity() : false;
    const auto* renderer = obj.get<engine::MeshRenderer>();
    const engine::Material* material = renderer ? renderer->drawMaterial() : nullptr;
    out["material"] = material ? material->path : "";
}

}  // namespace

// The controller, both balls and the map manager must be set, as they are dereferenced unchecked;
// buttonsAnim may be null.
void dumpGameState(const SceneRefs& refs, engine::Engine& engine, engine::Json& out) {
    out["gameState"] = stateName(ApplicationModel::state());
    out["gameStatus"] = GameController::gameStatus;
    out["dailyRun"] = refs.controller->get<GameController>()->dailyRun;
    out["score"] = ApplicationModel::score;
    out["bonusScore"] = ApplicationModel::bonusScore;
    // Counted from zero: 2 here is the level the banner calls "LEVEL 3".
    out["level"] = ApplicationModel::level;
    // An ordered_json object keeps its members in a vector, so adding another member to out may
    // move this array. Finish with the reference before the next new key; the same holds for
    // cubes, bonuses, scales and back.
    engine::Json& balls = out["balls"] = engine::jsonArray(2);
    dumpBall(balls.emplace_back(), *refs.ballLeft);
    dumpBall(balls.emplace_back(), *refs.ballRight);

    const auto& mapCubes = refs.mapManager->getInChildren<MapCubeFactory>()->mapCubes;
    engine::Json& cubes = out["cubes"] = engine::jsonArray(mapCubes.size());
    for (const MapCube* cube : mapCubes) {
        // Skipping mapPos 0 here lets the side below be a plain choice between left and right.
        // Entries therefore don't share indexes with mapCubes.
        if (!cube->isOnMap || cube->mapPos == 0) continue;
        const auto& obj = cube->object();
        const auto* renderer = obj.get<engine::MeshRenderer>();
        const engine::Material* material = renderer ? renderer->drawMaterial() : nullptr;
        engine::Json& c = cubes.emplace_back(engine::jsonObject(6));
        c["name"] = obj.name();
        c["position"] = engine::toJson(obj.position());
        c["scale"] = engine::toJson(obj.localScale());
        c["side"] = cube->mapPos == MapCube::MAP_LEFT ? "left" : "right";
        c["addScore"] = cube->addScore;
        // The material's colour, or null without one; the track colour RunLooks sets lives in the
        // cube's DrawLook.
        c["color"] = material ? engine::toJson(material->color) : engine::Json();
    }

    const auto& mapBonuses = refs.mapManager->getInChildren<MapBonusFactory>()->mapBonuses;
    engine::Json& bonuses = out["bonuses"] = engine::jsonArray(mapBonuses.size());
    for (const MapBonus* bonus : mapBonuses) {
        if (!bonus->isOnMap) continue;
        engine::Json& b = bonuses.emplace_back(engine::jsonObject(3));
        b["name"] = bonus->object().name();
        b["position"] = engine::toJson(bonus->object().position());
        b["addBonusScore"] = bonus->addBonusScore;
    }

    dumpShops(refs, out);
    // Without a buttonsAnim object the buttonScales key is absent, not empty.
    if (refs.buttonsAnim) {
        // The grow-on-press feedback: the scale of every button it drives.
        const ButtonsAnimManager& anim = *refs.buttonsAnim->get<ButtonsAnimManager>();
        engine::Json& scales = out["buttonScales"] = engine::jsonObject(0);
        // Keyed by object name, so a name found in two lists gives one entry, holding the later
        // scale.
        for (const auto* list :
             {&anim.btnsHomeScreen, &anim.btnsGameOverScreen, &anim.btnsGamePauseScreen})
            for (const engine::Button* b : *list)
                scales[b->object().name()] = engine::toJson(b->object().localScale());
    }
    out["fadeAlpha"] = refs.controller->get<FadeInOutAnim>()->alpha();
    out["timers"] = engine.timers().liveCount();

    const CommonHelper& helper = *refs.controller->get<CommonHelper>();
    engine::Json& back = out["backKey"] = engine::jsonObject(3);
    back["presses"] = helper.backPresses();
    back["sentToBack"] = helper.sentToBack();
    back["recordedPress"] = helper.recordedPress();
}

}  // namespace game
