#pragma once
/// Stretches the sprite on its own object so that it covers exactly the main camera's
/// orthographic view (non-uniformly; z stays 1).

#include "platform/core/Component.h"

namespace game {

class ScaleToFitScreen : public engine::Behaviour {
public:
    /// Fits now; the scene calls it after creation and whenever the screen size changes.
    void Resize();
};

}  // namespace game
