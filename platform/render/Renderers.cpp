/*
 * Gives a renderer its own material on first request, copied from the shared one or a default, and
 * sizes sprite bounds.
 */
#include "platform/render/Renderers.h"

namespace engine {

Material& MeshRenderer::material() {
    if (!instance_) {
        instance_ = std::make_unique<Material>(shared_ ? *shared_ : Material{});
        instance_->path += " (instance)";
    }
    return *instance_;
}

Vec2 SpriteRenderer::boundsExtents() const {
    if (!sprite) return {0.5f, 0.5f};
    return sprite->worldSize() * 0.5f;
}

}  // namespace engine
