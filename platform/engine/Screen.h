#pragma once
/// The screen the scene is shown on: its size in pixels and the main camera that draws the
/// scene and converts between screen and world. One per engine, a service of its scene; the
/// camera is set by the authored scene and given the screen's size from then on.

#include "platform/core/Types.h"
#include "platform/render/Camera.h"

namespace engine {

class Screen {
public:
    explicit Screen(Vec2 size) : size_(size) {}

    /// Pixel size of the screen.
    Vec2 size() const { return size_; }
    void setSize(Vec2 size) {
        size_ = size;
        if (mainCamera_) mainCamera_->setScreenSize(size);
    }
    /// Null until the authored scene sets one.
    Camera* mainCamera() const { return mainCamera_; }
    void setMainCamera(Camera* camera) {
        mainCamera_ = camera;
        if (mainCamera_) mainCamera_->setScreenSize(size_);
    }

private:
    Vec2 size_;
    Camera* mainCamera_ = nullptr;
};

}  // namespace engine
