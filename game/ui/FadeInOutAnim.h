#pragma once
/// Drives the alpha of the full-screen overlay sprite: FadeIn brings it up (0 → 1), FadeOut
/// takes it away (1 → 0), at `speed` per second of scaled time; the immediate forms jump.
/// The colour written is always white with the alpha, so the look comes from the sprite.

#include "platform/core/Component.h"
#include "platform/core/Types.h"

namespace engine {
class SpriteRenderer;
}

namespace game {

class FadeInOutAnim : public engine::Behaviour {
public:
    engine::SpriteRenderer* sprite = nullptr;

    void start() override;
    void update() override;

    void startFadeInAnim();
    void startFadeOutAnim();
    void startFadeInAnimImmidiate();
    void startFadeOutAnimImmidiate();
    void startFadeInAnim(float durationTime, float minimumAlphaVal, float maximumAlphaVal);
    void startFadeOutAnim(float durationTime, float minimumAlphaVal, float maximumAlphaVal);
    void setDuration(float durationTime) { duration = durationTime; }
    float getDuration() const { return duration; }
    void setMinimumAlpha(float minimum) { minimumAlpha = minimum; }
    void setMaximumAlpha(float maximum) { maximumAlpha = maximum; }
    void setSpriteRender(engine::SpriteRenderer* spriteRender) { sprite = spriteRender; }

    /// The overlay's current alpha (for state dumps and tests).
    float alpha() const;
    bool isRunning() const { return runAnim; }

private:
    void write(float a);

    float minimumAlpha = 0.0f;
    float maximumAlpha = 1.0f;
    float duration = 0.0f;
    float speed = 2.0f;
    bool runAnim = false;
    bool fadeIn = false;
};

}  // namespace game
