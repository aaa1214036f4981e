#pragma once
/// Base behaviour of the game's scene nodes: two authored references and screen-space helpers
/// (place an object under a screen point, convert a world box to a screen rectangle, load a
/// sprite by path). BaseLayer and BaseManager only group screen layers and managers.

#include <string>
#include <vector>

#include "platform/assets/AssetStore.h"
#include "platform/core/Component.h"
#include "platform/core/Types.h"

namespace game {

using engine::Vec3;

/// Screen rectangle in pixels; y counts from the top edge of the screen.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
};

/// World box given by centre and extents (half sizes).
struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};
};

class GameNode : public engine::Behaviour {
public:
    GameNode* parent = nullptr;     ///< authored; read by no operation
    std::vector<GameNode*> childs;  ///< authored; read by no operation

    /// Moves this object to the world point under (x, y) given as fractions of the screen,
    /// z world units in front of the main camera.
    void setPosition(Vec3 pos);
    Vec3 ScreenToWorldPoint(Vec3 pos) const;
    ScreenRect BoundsToScreenRect(const Bounds& bounds) const;
    /// The sprite asset at `name`, or null when there is none.
    const engine::Sprite* LoadResource(const std::string& name) const;
    static const engine::Sprite* LoadResourceSprite(const std::string& name);
};

class BaseLayer : public GameNode {};
class BaseManager : public GameNode {};

}  // namespace game
