#include "game/scene/GameStateDump.h"

#include "game/balls/Ball3D.h"
#include "game/flow/ApplicationModel.h"
#include "game/flow/GameController.h"
#include "game/track/MapBonus.h"
#include "game/track/MapBonusFactory.h"
#include "game/track/MapCube.h"
#include "game/track/MapCubeFactory.h"
#include "game/track/MapManager.h"
#include "game/ui/FadeInOutAnim.h"
#include "platform/app/Json.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderers.h"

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
    return "Start";
}

void dumpBall(engine::JsonWriter& out, engine::SceneObject& obj) {
    const Ball3D& ball = *obj.get<Ball3D>();
    out.beginObject();
    out.field("name", obj.name());
    out.field("position", obj.position());
    out.field("velocity", ball.rb ? ball.rb->velocity() : Vec3(0.0f));
    out.field("isJumping", ball.isJumping);
    out.field("atleftPosition", ball.atleftPosition);
    out.field("isRunning", ball.isRunning);
    out.field("runSpeed", ball.getSpeed());
    out.field("gravity", ball.rb ? ball.rb->useGravity() : false);
    out.endObject();
}

}  // namespace

void dumpGameState(const SceneRefs& refs, engine::JsonWriter& out) {
    out.field("gameState", stateName(ApplicationModel::state()));
    out.field("gameStatus", GameController::gameStatus);
    out.field("score", ApplicationModel::score);
    out.field("bonusScore", ApplicationModel::bonusScore);
    out.field("level", ApplicationModel::level);

    out.key("balls").beginArray();
    dumpBall(out, *refs.ballLeft);
    dumpBall(out, *refs.ballRight);
    out.endArray();

    const auto& factory = *refs.mapManager->getInChildren<MapCubeFactory>();
    out.key("cubes").beginArray();
    for (const MapCube* cube : factory.mapCubes) {
        if (!cube->isOnMap || cube->mapPos == 0) continue;
        const auto& obj = cube->object();
        const auto* renderer = obj.get<engine::MeshRenderer>();
        out.beginObject();
        out.field("name", obj.name());
        out.field("position", obj.position());
        out.field("scale", obj.localScale());
        out.field("side", cube->mapPos == MapCube::MAP_LEFT ? "left" : "right");
        out.field("addScore", cube->addScore);
        out.key("color");
        if (renderer && renderer->drawMaterial())
            out.value(renderer->drawMaterial()->color);
        else
            out.null();
        out.endObject();
    }
    out.endArray();

    const auto& bonuses = *refs.mapManager->getInChildren<MapBonusFactory>();
    out.key("bonuses").beginArray();
    for (const MapBonus* bonus : bonuses.mapBonuses) {
        if (!bonus->isOnMap) continue;
        out.beginObject();
        out.field("name", bonus->object().name());
        out.field("position", bonus->object().position());
        out.field("addBonusScore", bonus->addBonusScore);
        out.endObject();
    }
    out.endArray();

    out.field("fadeAlpha", refs.controller->get<FadeInOutAnim>()->alpha());
    out.field("timers", engine::Engine::current().timers().liveCount());

    out.key("leaderboard").beginArray();
    if (auto* local =
            dynamic_cast<engine::LocalGamesServices*>(&engine::Engine::current().games())) {
        for (const auto& r : local->reports()) {
            out.beginObject();
            out.field("leaderboard", r.leaderboardId);
            out.field("score", static_cast<long long>(r.score));
            out.endObject();
        }
    }
    out.endArray();
}

}  // namespace game
