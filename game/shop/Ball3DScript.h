#pragma once
/// A preview ball of the chooser: turns 45 degrees per second about each world axis, the
/// other way while its panel is the chosen one.

#include "platform/core/Component.h"

namespace game {

class Ball3DScript : public engine::Behaviour {
public:
    static constexpr float SPIN_DEGREES_PER_SECOND = 45.0f;

    void update() override;
    void setChoose(bool choose) { isChoose = choose; }
    /// +1 while turning the normal way, -1 while chosen.
    int spinDirection() const { return isChoose ? -1 : 1; }

private:
    bool isChoose = false;
};

}  // namespace game
