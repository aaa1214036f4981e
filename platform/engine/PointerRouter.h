#pragma once
/// Routes each new touch to the front-most layer under it, in the order that drawing uses
/// (platform/render/LayerOrder.h): a UI canvas when one of its elements takes hits there, a
/// 3D layer when its camera's ray through the point hits one of its colliders (or always,
/// for a modal layer), else the world behind every layer, where the game reads raw touches.
/// A touch keeps its owner until it ends. A 3D pick is delivered to the behaviours of the hit
/// object: pointer down, then up on release, then click when released over it again.

#include <vector>

#include "platform/core/Types.h"
#include "platform/render/LayerOrder.h"

namespace engine {

class Scene;
class Input;
class UISystem;
class PhysicsWorld;
class Camera;
class SceneObject;

class PointerRouter {
public:
    PointerRouter();

    /// Runs the pointer events of one frame on the UI's last layout.
    void process(Scene& scene, const Input& input, UISystem& ui, const PhysicsWorld& physics,
                 Camera* mainCamera, Vec2 screenSize);

    /// Whether the first touch of this frame belongs to a layer (UI or 3D), not the world.
    bool pointerOverLayer() const { return pointerOverLayer_; }

    /// The object of `root`'s 3D layer hit under `screenPos`, or null.
    static SceneObject* pick(const LayerEntry& entry, Vec2 screenPos, const PhysicsWorld& physics,
                             Camera* mainCamera);

private:
    struct Press3D {
        int fingerId;
        SceneObject* layerRoot;
        SceneObject* target;  ///< null for a modal layer's miss
    };
    /// The entry that takes a touch beginning at `p`: its index in `layers_`, -1 for the world.
    int ownerOf(Vec2 p, const UISystem& ui, const PhysicsWorld& physics, Camera* mainCamera,
                SceneObject** target) const;

    std::vector<LayerEntry> layers_;
    LayerCollector layerCollector_;
    std::vector<Press3D> presses_;
    std::vector<int> claimed_;  ///< fingers held by 3D layers (the UI leaves them alone)
    bool pointerOverLayer_ = false;
};

}  // namespace engine
