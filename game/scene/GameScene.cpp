/*
 * Creates the objects of the game and wires their components together by raw pointers, in an order
 * set by who points at whom. The static game state is reset first, then come the camera, the
 * balls, the track with its pools, the controller, the screens, and last the parts that refer to
 * those screens. The references collect in a local SceneRefs that the screen, shop and chooser
 * builders both read and fill. Missing assets do not stop the build: the store gathers them, and
 * one check at the end turns them into a single error.
 */
#include "game/scene/GameScene.h"

#include <string>

#include "game/balls/Ball3D.h"
#include "game/balls/CameraController.h"
#include "game/flow/GameController.h"
#include "game/flow/GamePlayScript.h"
#include "game/model/ApplicationModel.h"
#include "game/model/Tuning.h"
#include "game/persistence/Constants.h"
#include "game/scene/GameChooser.h"
#include "game/scene/GameScreens.h"
#include "game/scene/GameShop.h"
#include "game/scene/RunLooks.h"
#include "game/services/AchievementsAndLeaderBoadController.h"
#include "game/services/BackgroundMusic.h"
#include "game/services/CommonHelper.h"
#include "game/services/ServiceScreens.h"
#include "game/services/SoundEffectsHelper.h"
#include "game/shop/NeonKitGlow.h"
#include "game/track/MapBonus.h"
#include "game/track/MapBonusFactory.h"
#include "game/track/MapCube.h"
#include "game/track/MapCubeFactory.h"
#include "game/track/MapManager.h"
#include "game/ui/FadeInOutAnim.h"
#include "game/ui/GamePauseScript.h"
#include "game/ui/PauseKey.h"
#include "platform/assets/AssetStore.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/StableMath.h"
#include "platform/engine/Engine.h"
#include "platform/io/PrintableText.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderers.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"

namespace game {

using engine::SceneObject;
using engine::Vec3;
namespace t = tuning;

namespace {

/// Kits whose materials must exist: the shop and the chooser offer 0..5.
constexpr int KIT_COUNT = 6;

// These values are static and outlive a scene, so a second build in the same process would
// otherwise begin with what the last run left behind.
void resetProcessState() {
    ApplicationModel::resetForNewScene();
    GameController::gameStatus = false;
    SoundEffectsHelper::resetForNewScene();
}

// Asks for the left and right material of kits 0 to 5 and drops the results. The point is that a
// missing one is noted by the store now and fails the build, instead of turning up when a player
// picks that kit.
void preloadAssets(engine::AssetStore& assets) {
    for (int i = 0; i < KIT_COUNT; ++i) {
        assets.material("Materials/Balls/Left/left_" + std::to_string(i));
        assets.material("Materials/Balls/Right/right_" + std::to_string(i));
    }
}

// Makes one ball with its collider, body, renderer and shadow. The renderer gets no material here.
// The side is settled by the component type, BallLeft3D or BallRight3D; other parts of the scene
// fetch either one through the common Ball3D.
SceneObject& makeBall(engine::Engine& e, const char* name, bool left) {
    SceneObject& ball = e.scene().create(name);
    ball.setTag(Constants::TAG_BALL);
    ball.setLocalScale(Vec3(t::BALL_RADIUS * 2.0f));
    auto& collider = ball.add<engine::SphereCollider>();
    collider.setRadius(0.5f);  // unit sphere scaled to the ball's diameter
    collider.setFriction(t::BALL_FRICTION);
    collider.setRestitution(t::BALL_BOUNCE);
    auto& body = ball.add<engine::Rigidbody>();
    body.setMass(t::BALL_MASS);
    ball.add<engine::MeshRenderer>(engine::MeshKind::Sphere);
    // A soft shadow on the highest bar below, fading as the ball rises: it tells the player
    // where a hop will come down.
    auto& shadow = ball.add<engine::ContactShadow>();
    shadow.size = 3.2f;
    shadow.growth = 0.25f;
    shadow.fit = 0.95f;
    shadow.opacity = 0.6f;
    shadow.fade = 0.7f;
    shadow.color = {0.0f, 0.0f, 0.02f, 1.0f};
    if (left)
        ball.add<BallLeft3D>();
    else
        ball.add<BallRight3D>();
    // Placed on its outer sub-lane by its start(); here only for the first frame's physics.
    ball.setPosition(Vec3(left ? MapCube::X_LL : MapCube::X_RR, Ball3D::START_Y, Ball3D::START_Z));
    return ball;
}

// Lays one solid runway from the shared back edge to `frontZ`. A box is placed by its centre, so
// the centre is the back edge plus half the length: with a back edge at -10 and a front at 20, the
// length is 30 and the centre 5. `frontZ` must lie ahead of RUNWAY_BACK_Z, or the length is not
// positive.
void makeRunway(engine::Engine& e, const char* name, float x, float frontZ, bool left) {
    SceneObject& runway = e.scene().create(name);
    runway.setTag("Runway");
    const float length = frontZ - t::RUNWAY_BACK_Z;
    runway.setPosition(Vec3(x, t::RUNWAY_LIFT, t::RUNWAY_BACK_Z + length * 0.5f));
    runway.setLocalScale(Vec3(t::TRACK_WIDTH, t::TRACK_HEIGHT, length));
    runway.add<engine::BoxCollider>();
    runway.add<engine::MeshRenderer>(engine::MeshKind::Cube)
        .setSharedMaterial(e.assets().material("Materials/Track/runway"));
    runway.add<NeonKitGlow>().leftSide = left;  // the current neon kit shows here
}

}  // namespace

// Fails only for missing assets, and finds that out after the whole scene is made: the created
// objects then stay in the engine's scene, but `out` is not touched. `out` may be null when the
// caller has no use for the references.
bool buildGameScene(engine::Engine& e, std::string& error, SceneRefs* out) {
    resetProcessState();
    // GRAVITY is a strength, not a direction; the minus sign here makes it pull down.
    e.physics().setGravity(Vec3(0.0f, -t::GRAVITY, 0.0f));
    e.physics().setFixedStep(t::FIXED_STEP);
    engine::AssetStore& assets = e.assets();
    preloadAssets(assets);
    SceneRefs refs;

    // Camera first, so every node that converts screen points has it.
    SceneObject& camera = e.scene().create("MainCamera");
    camera.setTag("MainCamera");
    camera.setPosition(t::CAMERA_POSITION);
    camera.setRotation(
        engine::stable::angleAxis(glm::radians(t::CAMERA_PITCH_DEGREES), Vec3(1, 0, 0)));
    auto& cam = camera.add<engine::Camera>();
    cam.fieldOfView = t::CAMERA_FIELD_OF_VIEW;
    cam.farClip = t::CAMERA_FAR;
    // The engine keeps a pointer to this component, so the camera object has to live as long as it
    // is the main one.
    e.setMainCamera(&cam);
    // The ground grid leans towards the colour of the glowing bars, so a new level's colour
    // washes over the whole scene; it stays bright enough to read as neon for the darker
    // level colours.
    auto& grid = camera.add<engine::GroundGrid>();
    grid.groundY = -6.0f;
    grid.idle = {0.8f, 0.25f, 1.0f, 1.0f};
    grid.minPeak = 0.9f;
    grid.maxBoost = 4.0f;
    grid.wash = {0.8f, 0.3f, 1.0f, 1.0f};
    grid.washAmount = 0.35f;
    grid.follow = 0.06f;
    refs.camera = &camera;

    // The light travels with the camera's depth, so the track ahead is always lit.
    SceneObject& centerCube = e.scene().create("CenterCube");
    // Starts at the camera's depth; CameraController is given this object further down, to go on
    // from there.
    centerCube.setPosition(Vec3(0.0f, 6.0f, t::CAMERA_POSITION.z));
    auto& light = centerCube.add<engine::Light>();
    light.color = {0.85f, 0.9f, 1.0f, 1.0f};
    light.range = 60.0f;
    SceneObject& sun = e.scene().create("KeyLight");
    // A directional light shines the same way everywhere, so it gets a rotation and no position.
    sun.setRotation(engine::stable::angleAxis(glm::radians(50.0f), Vec3(1, 0, 0)));
    sun.add<engine::Light>().directional = true;

    // Balls, the runways under their start sub-lanes and those under the inner ones.
    SceneObject& ballLeft = makeBall(e, "BallLeft", true);
    SceneObject& ballRight = makeBall(e, "BallRight", false);
    refs.ballLeft = &ballLeft;
    refs.ballRight = &ballRight;
    // The outer runways use the same X_LL and X_RR as makeBall, so both balls have ground under
    // them from the first physics step. The inner pair ends at its own front edge,
    // INNER_RUNWAY_FRONT_Z.
    makeRunway(e, "RunwayLeft", MapCube::X_LL, t::RUNWAY_FRONT_Z, true);
    makeRunway(e, "RunwayRight", MapCube::X_RR, t::RUNWAY_FRONT_Z, false);
    makeRunway(e, "RunwayLeftInner", MapCube::X_LR, t::INNER_RUNWAY_FRONT_Z, true);
    makeRunway(e, "RunwayRightInner", MapCube::X_RL, t::INNER_RUNWAY_FRONT_Z, false);

    // Added only now, although the camera was made first, because it needs both balls.
    auto& follow = camera.add<CameraController>();
    follow.ballLeft = ballLeft.get<Ball3D>();
    follow.ballRight = ballRight.get<Ball3D>();
    follow.centerCube = &centerCube;

    // Track: the manager, its cube pool and its bonus pool.
    SceneObject& mapManagerObj = e.scene().create("MapManager");
    // Both factories hang under the manager's object, while the pooled cubes and bonuses are made
    // at the top level of the scene.
    SceneObject& cubeFactoryObj = e.scene().create("MapCubeFactory", &mapManagerObj);
    SceneObject& bonusFactoryObj = e.scene().create("MapBonusFactory", &mapManagerObj);
    auto& cubeFactory = cubeFactoryObj.add<MapCubeFactory>();
    auto& bonusFactory = bonusFactoryObj.add<MapBonusFactory>();
    const engine::Material* cubeMaterial = assets.material("Materials/Track/cube");
    // The whole pool is made up front and waits at PARKED. The cubes get plain, solid colliders,
    // since the balls land on them.
    for (int i = 0; i < t::CUBE_POOL_SIZE; ++i) {
        SceneObject& cubeObj = e.scene().create("MapCube_" + std::to_string(i));
        cubeObj.setTag(Constants::TAG_CUBE_ITEM);
        cubeObj.setPosition(t::PARKED);
        cubeObj.setLocalScale(Vec3(t::TRACK_WIDTH, t::TRACK_HEIGHT, 9.0f));
        cubeObj.add<engine::BoxCollider>();
        cubeObj.add<engine::MeshRenderer>(engine::MeshKind::Cube).setSharedMaterial(cubeMaterial);
        auto& cube = cubeObj.add<MapCube>();
        // Each cube knows both balls, whichever side it is later used on.
        cube.ballLeft = ballLeft.get<Ball3D>();
        cube.ballRight = ballRight.get<Ball3D>();
        // The pool holds pointers to components that belong to their scene objects; it does not
        // own them.
        cubeFactory.mapCubes.push_back(&cube);
    }
    const engine::Material* bonusMaterial = assets.material("Materials/Bonus/bonus");
    for (int i = 0; i < t::BONUS_POOL_SIZE; ++i) {
        SceneObject& bonusObj = e.scene().create("MapBonus_" + std::to_string(i));
        bonusObj.setTag(Constants::TAG_BONUS);
        bonusObj.setPosition(t::PARKED);
        bonusObj.setLocalScale(Vec3(t::BONUS_SIZE));
        // A trigger reports an overlap without pushing back, so picking up a bonus does not knock
        // a ball off its path.
        auto& trigger = bonusObj.add<engine::BoxCollider>();
        trigger.setTrigger(true);
        trigger.setSize(Vec3(t::BONUS_TRIGGER_SIZE));
        bonusObj.add<engine::MeshRenderer>(engine::MeshKind::Cube).setSharedMaterial(bonusMaterial);
        bonusFactory.mapBonuses.push_back(&bonusObj.add<MapBonus>());
    }
    // The manager joins its object after both pools are filled, so it can draw on them from the
    // start.
    auto& mapManager = mapManagerObj.add<MapManager>();
    mapManager.mapCubeFactory = &cubeFactory;
    mapManager.mapBonusFactory = &bonusFactory;
    refs.mapManager = &mapManagerObj;

    // Screen-edge nodes.
    e.scene().create("VerticalLeft").add<VerticalLeft>();
    e.scene().create("VerticalRight").add<VerticalRight>();

    // The controller object with its overlay, sounds and services.
    SceneObject& controller = e.scene().create("GameController");
    refs.controller = &controller;
    auto& sounds = controller.add<SoundEffectsHelper>();
    sounds.ballNeonBarSound = assets.clip("Audio/fall");
    sounds.ballBonusIconSound = assets.clip("Audio/bonus");
    sounds.upLevelSound = assets.clip("Audio/levelup");
    sounds.hishScoreSound = assets.clip("Audio/highscore");
    controller.add<BackgroundMusic>().music = assets.music("Audio/music");
    SceneObject& overlay = e.scene().create("FadeOverlay");
    // FadeInOutAnim below sits on the controller but works on this sprite, which has an object of
    // its own.
    auto& overlaySprite = overlay.add<engine::SpriteRenderer>();
    overlaySprite.sprite = assets.sprite("UI/overlay");
    overlaySprite.screenOverlay = true;
    controller.add<FadeInOutAnim>().sprite = &overlaySprite;
    controller.add<CommonHelper>();
    SceneObject& games = e.scene().create("GamesServices");
    games.add<AchievementsAndLeaderBoadController>();

    // The order matters. buildScreens reads the controller and the balls and sets the toast and
    // the screens. buildChooser reads the toast and the shop, and if either were not there yet it
    // would quietly keep a null pointer.
    scene::buildScreens(e, refs);
    // The leaderboard layer exists only after buildScreens, so this behaviour cannot be added
    // along with its neighbour above.
    games.add<ServiceScreens>().leaderboardObj = refs.leaderboard;
    scene::buildShop(e, refs);
    scene::buildChooser(e, refs);

    // Comes after the three builders because it takes the layers they stored in the refs; added
    // before them, it would be given null pointers.
    auto& gc = controller.add<GameController>();
    gc.homeObj = refs.home;
    gc.gamePlayObj = refs.gamePlay;
    gc.gamePauseObj = refs.pause;
    gc.gameOverObj = refs.gameOver;
    gc.cartObj = refs.cart;
    gc.mainCamera = &camera;

    // The HUD builder put this script on its layer but could not link it to the track, so the
    // links are made here. The result of get() is not tested: the layer must carry a
    // GamePlayScript.
    auto& play = *refs.gamePlay->get<GamePlayScript>();
    play.ballLeft = &ballLeft;
    play.ballRight = &ballRight;
    play.mapManager = &mapManagerObj;
    play.gameControllerObj = &controller;

    auto& pauseKey = controller.add<PauseKey>();
    pauseKey.gamePlay = &play;
    pauseKey.gamePause = refs.pause->get<GamePauseScript>();

    // Looks only, made last: nothing made before them moves in the scene's order.
    auto& looks = e.scene().create("RunLooks").add<RunLooks>();
    // RunLooks reads the balls through their common base type, as the camera and the cubes do.
    looks.ballLeft = ballLeft.get<Ball3D>();
    looks.ballRight = ballRight.get<Ball3D>();
    // A pointer to the factory's own list, not a copy, so it must not outlive the factory.
    looks.cubes = &cubeFactory.mapCubes;
    looks.gameOverLayer = refs.gameOver;
    // A child of the play layer, so it is hidden together with it.
    auto& banner = e.scene().create("LevelBanner", refs.gamePlay).add<engine::Text>();
    banner.rect = engine::RectTransform::at({0.5f, 0.68f}, {0, 0}, {900, 170});
    banner.fontSize = 120;
    looks.banner = &banner;

    // One check covers the materials, sprites, clips and music asked for by now, here and in the
    // builders, so the message can list the missing ones together.
    if (!assets.missing().empty()) {
        error = "missing assets in '" + assets.root() + "':";
        for (const auto& path : assets.missing()) {
            // With two files missing, the text reads like: missing assets in 'assets': Audio/fall
            // UI/overlay (reason).
            error += " " + path;
            // A file that is there but cannot be used says why (a FIFO, a folder, bad bytes).
            const auto why = assets.problems().find(path);
            // A plain "no such file" is left out, as the message already calls the asset missing.
            if (why != assets.problems().end() &&
                why->second.find("no such file") == std::string::npos)
                error += " (" + engine::printable(why->second) + ")";
        }
        // Returns before the refs are handed over, so the caller does not get references to a
        // scene that is not fit to run.
        return false;
    }
    if (out) *out = refs;
    return true;
}

}  // namespace game
