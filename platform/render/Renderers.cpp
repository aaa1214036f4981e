/*
 * Gives the drawing components their own material on first access, a sprite's half extents, and
 * clones that copy the tuning fields one by one into a fresh component.
 */
#include "platform/render/Renderers.h"

namespace engine {

Material& MeshRenderer::material() {
    if (!instance_) {
        // From here on drawMaterial() returns the copy, so later edits of the shared asset no
        // longer show on this object.
        instance_ = std::make_unique<Material>(shared_ ? *shared_ : Material{});
        instance_->path += " (instance)";
    }
    return *instance_;
}

Vec2 SpriteRenderer::boundsExtents() const {
    if (!sprite) return {0.5f, 0.5f};
    return sprite->worldSize() * 0.5f;
}

// Fields are copied by hand: one left out here would come out of the clone at its default.
std::unique_ptr<Component> ContactShadow::clone() const {
    auto c = std::make_unique<ContactShadow>();
    c->size = size;
    c->growth = growth;
    c->fit = fit;
    c->opacity = opacity;
    c->fade = fade;
    c->color = color;
    return c;
}

std::unique_ptr<Component> GroundGrid::clone() const {
    auto g = std::make_unique<GroundGrid>();
    g->groundY = groundY;
    g->idle = idle;
    g->minPeak = minPeak;
    g->maxBoost = maxBoost;
    g->wash = wash;
    g->washAmount = washAmount;
    g->follow = follow;
    return g;
}

std::unique_ptr<Component> DrawLook::clone() const {
    auto l = std::make_unique<DrawLook>();
    l->offset = offset;
    l->scale = scale;
    l->shadowOpacity = shadowOpacity;
    l->recolor = recolor;
    l->color = color;
    l->outline = outline;
    l->core = core;
    return l;
}

std::unique_ptr<Component> LayerFade::clone() const {
    auto f = std::make_unique<LayerFade>();
    f->opacity = opacity;
    return f;
}

}  // namespace engine
