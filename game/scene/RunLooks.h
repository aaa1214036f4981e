#pragma once
/// Drawing-only looks of a run, authored on the game's objects through engine::DrawLook: the
/// balls' dark ring and hot core (a ball stays apart from bars of its own hue), the two tracks
/// drawn a few degrees of hue apart, the level colour crossfading into the next, a short
/// banner naming the new level, and a fall: the fallen ball drops out of sight and the bar it
/// missed flashes. It reads the run and writes only looks, so nothing of it shapes a run; the
/// cubes' material colour still changes in the frame the rules change it.

#include <array>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Types.h"

namespace engine {
class DrawLook;
class LayerFade;
class MeshRenderer;
class SceneObject;
class Text;
}  // namespace engine

namespace game {

class Ball3D;
class MapCube;

class RunLooks : public engine::Behaviour {
public:
    using Color = engine::ColorF;

    /// How long the drawn level colour takes to turn into the next one, seconds.
    static constexpr double CROSSFADE_SECONDS = 0.6;
    /// How long the new level's banner shows, seconds.
    static constexpr double BANNER_SECONDS = 1.4;
    /// How long a fallen ball takes to drop out of sight, seconds.
    static constexpr double FALL_SECONDS = 0.45;
    /// When the game-over layer's drawing fades in after a fall, and how long it takes: the
    /// fall is seen first, over the balls where the layer's buttons sit.
    static constexpr double LAYER_DELAY = 0.3;
    static constexpr double LAYER_FADE = 0.35;
    /// Half the hue between the two tracks' bars, degrees.
    static constexpr float TRACK_HUE_SPLIT = 9.0f;
    /// The balls' silhouette ring (a: its strength) and how far the core of a dark kit goes
    /// to white (a light kit's less: whitened, it would meet the light bars).
    static constexpr Color RING{0.02f, 0.01f, 0.06f, 0.95f};
    static constexpr float CORE = 0.5f;

    Ball3D* ballLeft = nullptr;              ///< authored
    Ball3D* ballRight = nullptr;             ///< authored
    std::vector<MapCube*>* cubes = nullptr;  ///< authored: the cube pool
    engine::Text* banner = nullptr;          ///< authored; its object is shown only while it plays
    engine::SceneObject* gameOverLayer = nullptr;  ///< authored: the canvas faded in

    /// A level colour as a side's bars draw it: its hue turned towards its side.
    static Color trackColor(Color level, bool leftSide);
    /// How far the core of a ball wearing `kit` is lifted to white.
    static float coreFor(Color kit);

    void start() override;
    void update() override;

private:
    struct Fall {
        bool fallen = false;
        float speed = 0.0f;  ///< its run speed before the rules stopped it
        MapCube* missed = nullptr;
    };
    void followLevel(double now);
    void showBanner(double now);
    void startFall(double now);
    void drawFall(double now);
    void endFall();
    MapCube* missedBar(const Ball3D& ball) const;
    engine::DrawLook& lookOf(engine::SceneObject& obj);

    // Found once at start: a frame only writes them.
    std::vector<engine::DrawLook*> cubeLooks_;
    std::array<engine::DrawLook*, 2> ballLooks_{};
    std::array<const engine::MeshRenderer*, 2> ballMeshes_{};
    engine::LayerFade* layerFade_ = nullptr;
    int level_ = -1;
    Color from_{0, 0, 0, 1}, to_{0, 0, 0, 1}, drawn_{0, 0, 0, 1};
    std::array<Color, 2> trackColors_{};  ///< left, right
    bool trackColorsKnown_ = false;
    double fadeStart_ = -1e9, bannerStart_ = -1e9, fallStart_ = 0.0;
    bool falling_ = false;
    std::array<Fall, 2> falls_{};
    std::array<float, 2> speeds_{};
};

}  // namespace game
