#pragma once
/// The one grow-on-press tween of the screens' buttons: scales one object at a time towards
/// `maximumScale` (pressed) or `minimumScale` (rest), covering clamp(speed × frame time, 0, 1)
/// of the remaining distance each frame in scaled time, so it stands still while paused.
/// Every start retargets it; the object it drove before keeps the scale it had reached.

#include "platform/core/Component.h"
#include "platform/core/Types.h"

namespace engine {
class SceneObject;
}

namespace game {

class ScaleAnimation : public engine::Behaviour {
public:
    void start() override;
    void update() override;

    void startScaleUpAnim(engine::SceneObject& obj);
    void startScaleDownAnim(engine::SceneObject& obj);
    /// Stored and reported only: the tween's pace is `speed`.
    void setDuration(float durationTime) { duration = durationTime; }
    float getDuration() const { return duration; }

    /// For dumps and tests: the object driven last (null before the first start).
    const engine::SceneObject* target() const { return gameObj; }
    bool isRunning() const { return runAnim; }

private:
    engine::SceneObject* gameObj = nullptr;
    engine::Vec3 minimumScale{1.0f, 1.0f, 1.0f};
    engine::Vec3 maximumScale{1.5f, 1.5f, 1.0f};
    engine::Vec3 targetScale{0.0f, 0.0f, 0.0f};
    float duration = 0.0f;
    float speed = 6.0f;  ///< per second
    bool runAnim = false;
};

}  // namespace game
