#pragma once
/// Shows the current neon kit in the run: the start runway under a ball takes that kit's
/// colour (its side of the kit) as a dim glow, at launch and as soon as another kit becomes
/// current. The track cubes keep the level colours.

#include "platform/core/Component.h"
#include "platform/core/Types.h"

namespace game {

class NeonKitGlow : public engine::Behaviour {
public:
    bool leftSide = true;  ///< which colour of the kit: the left or the right track's

    void start() override;
    void update() override;

    /// The surface colour shown for a kit colour over the object's own colour `base`.
    static engine::ColorF mix(engine::ColorF base, engine::ColorF kit);

private:
    void apply(int kitId);
    engine::ColorF base_{1, 1, 1, 1};  ///< the authored material's colour
    int shownKit_ = -1;
};

}  // namespace game
