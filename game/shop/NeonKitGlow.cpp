#include "game/shop/NeonKitGlow.h"

#include "game/persistence/SharedPreferences.h"
#include "game/shop/NeonKit.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Renderers.h"

namespace game {

namespace {
// The share of the kit colour in the surface colour (the rest is the object's own authored
// colour), and the strength of the kit colour as emission: a dim glow, as the runway had.
constexpr float KIT_SHARE = 0.45f;
constexpr float EMISSION = 0.3f;
}  // namespace

engine::ColorF NeonKitGlow::mix(engine::ColorF base, engine::ColorF kit) {
    auto channel = [](float b, float k) { return b * (1.0f - KIT_SHARE) + k * KIT_SHARE; };
    return {channel(base.r, kit.r), channel(base.g, kit.g), channel(base.b, kit.b), base.a};
}

void NeonKitGlow::start() {
    if (auto* renderer = object().get<engine::MeshRenderer>();
        renderer && renderer->sharedMaterial())
        base_ = renderer->sharedMaterial()->color;
    apply(SharedPreferences::getCurrentNeonKitId());
}

void NeonKitGlow::update() {
    // One lookup in the preference cache a frame: a kit chosen in the shop shows at once.
    const int current = SharedPreferences::getCurrentNeonKitId();
    if (current != shownKit_) apply(current);
}

void NeonKitGlow::apply(int kitId) {
    shownKit_ = kitId;
    auto* renderer = object().get<engine::MeshRenderer>();
    if (!renderer) return;
    const engine::ColorF kit =
        leftSide ? NeonKit::GetNeonLeft(kitId) : NeonKit::GetNeonRight(kitId);
    engine::Material& m = renderer->material();
    m.color = mix(base_, kit);
    m.emission = {kit.r * EMISSION, kit.g * EMISSION, kit.b * EMISSION, 1.0f};
}

}  // namespace game
