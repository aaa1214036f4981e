#pragma once
/// The one pointer pipeline: every press, UI and 3D alike, is owned here. Each new touch goes
/// to the front-most layer under it, in the order that drawing uses
/// (platform/render/LayerOrder.h): a UI canvas when one of its elements takes hits there, a
/// 3D layer when its camera's ray through the point hits one of its colliders (or always,
/// for a modal layer), else the world behind every layer, where the game plays. A touch keeps
/// its owner until it ends.
///
/// - UI: the press goes to the nearest Button or PointerEventDispatcher of the element hit
///   (down; exit when the finger leaves it; up on release; click when released over it).
/// - 3D: the hit object's behaviours hear pointer down, then up on release, then click when
///   released over it again.
/// - Every touch of the frame, several presses of one finger included, is handed on in
///   `touches()`, tagged with its owner and the half of the screen it is on: the game reads
///   the side from there, never pixels.

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "platform/input/Input.h"
#include "platform/input/ScreenSide.h"
#include "platform/render/LayerOrder.h"

namespace engine {

class Scene;
class UISystem;
class PhysicsWorld;
class Camera;
class SceneObject;

enum class PointerOwner {
    World,    ///< behind every layer: the game's own touches
    Ui,       ///< began on an element of a UI canvas that takes hits
    Layer3D,  ///< began on a collider of a 3D layer, or anywhere on a modal one
};

/// One touch of this frame as the pipeline delivers it.
struct PointerTouch {
    int fingerId = 0;
    uint32_t serial = 0;  ///< the press (Touch::serial)
    Vec2 position{0.0f};  ///< screen pixels from the bottom-left
    TouchPhase phase = TouchPhase::Began;
    PointerOwner owner = PointerOwner::World;  ///< taken when it began, kept until it ends
    ScreenSide side = ScreenSide::Left;        ///< the half it is on now (sideOf)
    /// A layer covers it now: a UI element takes hits under it, or a 3D layer holds it.
    bool overLayer = false;
};

class PointerRouter {
public:
    PointerRouter();

    /// Runs the pointer events of one frame on the UI's last layout.
    void process(Scene& scene, const Input& input, UISystem& ui, const PhysicsWorld& physics,
                 Camera* mainCamera, Vec2 screenSize);

    /// This frame's touches in the order they began (as Input has them), each with its owner
    /// and side.
    const std::vector<PointerTouch>& touches() const { return touches_; }
    /// Whether the first touch of this frame is over a layer (UI or 3D), not the world.
    bool pointerOverLayer() const { return !touches_.empty() && touches_.front().overLayer; }

    /// Collects the active layers of `scene` again (process() does it first); drawing reads
    /// them at the end of the frame.
    void collectLayers(const Scene& scene) { layerCollector_.collect(scene, layers_); }
    /// The active canvases and 3D layers, back to front, as last collected.
    const std::vector<LayerEntry>& layers() const { return layers_; }

    /// The object of `entry`'s 3D layer hit under `screenPos`, or null.
    static SceneObject* pick(const LayerEntry& entry, Vec2 screenPos, const PhysicsWorld& physics,
                             Camera* mainCamera);

private:
    /// A touch that went down and has not ended: who owns it and what it pressed.
    struct Press {
        uint32_t serial;
        PointerOwner owner;
        SceneObject* layerRoot;  ///< 3D: the layer it went down on
        SceneObject* target;     ///< 3D: the object hit, null for a modal layer's miss
        SceneObject* handler;    ///< UI: the Button/dispatcher object pressed, if any
        bool inside;             ///< UI: the finger is over the handler
    };
    /// The entry that takes a touch beginning at `p`: its index in `layers_`, -1 for the world.
    int ownerOf(Vec2 p, const UISystem& ui, const PhysicsWorld& physics, Camera* mainCamera,
                SceneObject** target) const;
    Press* find(uint32_t serial);
    void beginPress(const Touch& touch, UISystem& ui, const PhysicsWorld& physics,
                    Camera* mainCamera, PointerTouch& out);
    void follow3D(const Touch& touch, Press& press, const PhysicsWorld& physics,
                  Camera* mainCamera);
    void followUi(const Touch& touch, Press& press, const UISystem& ui);
    void refreshPressed(SceneObject& handler) const;
    void forget(uint32_t serial);

    std::vector<LayerEntry> layers_;
    LayerCollector layerCollector_;
    std::vector<Press> presses_;
    std::vector<PointerTouch> touches_;
};

}  // namespace engine
