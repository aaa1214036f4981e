#pragma once
/// Buzzes under the thumb: a short, light one for each hop and a heavier, longer one when a ball
/// falls. They follow the effects switch, as the sounds do; the device decides whether it has a
/// motor at all.

namespace engine {
class Device;
}

namespace game {

class Haptics {
public:
    /// Light and short: felt on every hop without tiring the hand over hundreds of them.
    static constexpr float HOP_STRENGTH = 0.25f;
    static constexpr double HOP_SECONDS = 0.02;
    /// A fall ends the run: a thump clearly unlike a hop.
    static constexpr float FALL_STRENGTH = 0.8f;
    static constexpr double FALL_SECONDS = 0.25;

    static void MakeHopBuzz(engine::Device& device);
    static void MakeFallBuzz(engine::Device& device);
};

}  // namespace game
