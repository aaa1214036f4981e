/*
 * Fills a GameHooks with lambdas through which the drivers build the scene, read its state and
 * make its players. Two shared pointers captured by value tie them together: the refs of the
 * current scene, rewritten by each buildScene, and one ghost that is kept from scene to scene. The
 * refs point at nothing until buildScene succeeds, so the hooks that need the controller test it
 * first and otherwise do nothing or report defaults.
 */
#include "game/scene/GameHooksFactory.h"

#include <memory>

#include "game/autoplay/AutoPlayer.h"
#include "game/autoplay/HumanPlayer.h"
#include "game/flow/GameController.h"
#include "game/ghost/Ghost.h"
#include "game/ghost/GhostRun.h"
#include "game/model/ApplicationModel.h"
#include "game/model/DailyRun.h"
#include "game/model/RulesHash.h"
#include "game/persistence/SharedPreferences.h"
#include "game/scene/GameScene.h"
#include "game/scene/GameStateDump.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"

namespace game {

engine::GameHooks makeGameHooks() {
    // The scene of the engine the drivers currently run; rebuilt for every run.
    auto refs = std::make_shared<SceneRefs>();
    // The best run's ghost outlives the scenes: one per process, as the run is.
    auto ghost = std::make_shared<Ghost>();
    engine::GameHooks hooks;
    // The refs are cleared first and buildGameScene writes them only on success, so after a failed
    // build the controller is null rather than a pointer into the previous scene.
    hooks.buildScene = [refs, ghost](engine::Engine& e, std::string& error) {
        *refs = SceneRefs{};
        if (!buildGameScene(e, error, refs.get())) return false;
        // On the controller, always active: it reads the balls as the frame has moved them.
        refs->controller->add<GhostRun>(*ghost);
        // The ghost outlives the balls it was attached to before, so it needs the new scene's
        // pair.
        ghost->attach(refs->ballLeft, refs->ballRight);
        ghost->useArchive(&e.runs());
        return true;
    };
    hooks.openGhost = [ghost](const std::string& file, std::optional<bool> show,
                              std::ostream& warn) { ghost->open(file, show, warn); };
    hooks.decorate = [ghost](engine::RenderList& list) { ghost->decorate(list); };
    hooks.saveGhost = [ghost] { ghost->flush(); };
    // The sample itself is dropped; just the return value of now() is wanted.
    hooks.decorating = [ghost] {
        GhostSample now;
        return ghost->now(now);
    };
    hooks.dumpGame = [refs](engine::Engine& e, nlohmann::ordered_json& out) {
        if (refs->controller) dumpGameState(*refs, e, out);
    };
    // An unknown mode gives null. The seed matters to the human profiles alone; the perfect player
    // takes none.
    hooks.makeAutoPlayer = [](const std::string& mode,
                              uint32_t seed) -> std::unique_ptr<engine::InputAgent> {
        if (mode == "perfect") return std::make_unique<AutoPlayer>();
        if (const HumanProfile* profile = findHumanProfile(mode))
            return std::make_unique<HumanPlayer>(*profile, seed);
        return nullptr;
    };
    // Without a controller, daily and runsStarted keep RunStatus's defaults; the other values come
    // from static state and need no scene.
    hooks.runStatus = [refs] {
        engine::RunStatus s;
        if (refs->controller) {
            const GameController& controller = *refs->controller->get<GameController>();
            s.daily = controller.dailyRun;
            s.runsStarted = controller.runsStarted;
        }
        s.playing = ApplicationModel::isPlayingState();
        s.gameOver = ApplicationModel::isGameOverState();
        s.score = ApplicationModel::score;
        s.level = ApplicationModel::level;
        s.bonus = ApplicationModel::bonusScore;
        return s;
    };
    hooks.rulesHash = rulesHash();
    hooks.dailySeed = [](int64_t unixSeconds) { return dailySeed(unixSeconds); };
    hooks.currentKits = [] {
        return std::pair<int, int>(SharedPreferences::getCurrentBallKitId(),
                                   SharedPreferences::getCurrentNeonKitId());
    };
    hooks.onFocusLost = [refs] {
        if (refs->controller) refs->controller->get<GameController>()->OnFocusLost();
    };
    return hooks;
}

}  // namespace game
