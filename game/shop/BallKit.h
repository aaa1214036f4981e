#pragma once
/// Materials of the ball kits: kit `id` is the asset pair "Materials/Balls/Left/left_<id>" and
/// "Materials/Balls/Right/right_<id>". The materials are shared assets of the asset store;
/// callers assign them and never own them. Static only.

#include "platform/assets/AssetStore.h"

namespace game {

class BallKit {
public:
    BallKit() = delete;

    /// Null when there is no material asset at the kit's path.
    static const engine::Material* GetBallLeft(int ballId);
    static const engine::Material* GetBallRight(int ballId);
    /// The same for the current ball kit of the preferences.
    static const engine::Material* GetCurrentBallLeft();
    static const engine::Material* GetCurrentBallRight();
};

}  // namespace game
