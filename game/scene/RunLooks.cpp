#include "game/scene/RunLooks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/balls/Ball3D.h"
#include "game/model/ApplicationModel.h"
#include "game/shop/NeonKit.h"
#include "game/track/MapCube.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Renderers.h"
#include "platform/time/FrameClock.h"
#include "platform/ui/UI.h"

namespace game {

using engine::ColorF;
using engine::DrawLook;

namespace {

ColorF mix(ColorF a, ColorF b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

float smooth(double t) {
    const float x = static_cast<float>(std::clamp(t, 0.0, 1.0));
    return x * x * (3.0f - 2.0f * x);
}

/// Turns a colour's hue by `degrees` about the grey axis, keeping its lightness.
ColorF turnHue(ColorF c, float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    const float cs = std::cos(a), sn = std::sin(a), k = (1.0f - cs) / 3.0f;
    const float q = std::sqrt(1.0f / 3.0f) * sn;
    auto ch = [&](float x, float y, float z) {
        return std::clamp(x * (cs + k) + y * (k - q) + z * (k + q), 0.0f, 1.0f);
    };
    return {ch(c.r, c.g, c.b), ch(c.g, c.b, c.r), ch(c.b, c.r, c.g), c.a};
}

constexpr ColorF WHITE{1, 1, 1, 1};

}  // namespace

ColorF RunLooks::trackColor(ColorF level, bool leftSide) {
    return turnHue(level, leftSide ? -TRACK_HUE_SPLIT : TRACK_HUE_SPLIT);
}

float RunLooks::coreFor(ColorF kit) {
    const float luma = 0.2126f * kit.r + 0.7152f * kit.g + 0.0722f * kit.b;
    return CORE * (1.0f - 0.7f * std::clamp(luma, 0.0f, 1.0f));
}

DrawLook& RunLooks::lookOf(engine::SceneObject& obj) {
    if (DrawLook* look = obj.get<DrawLook>()) return *look;
    return obj.add<DrawLook>();
}

void RunLooks::start() {
    Ball3D* balls[2] = {ballLeft, ballRight};
    for (size_t i = 0; i < 2; ++i) {
        ballLooks_[i] = &lookOf(balls[i]->object());
        ballLooks_[i]->outline = RING;
        ballMeshes_[i] = balls[i]->object().get<engine::MeshRenderer>();
    }
    cubeLooks_.clear();
    for (MapCube* cube : *cubes) {
        cubeLooks_.push_back(&lookOf(cube->object()));
        cubeLooks_.back()->recolor = true;
    }
    drawn_ = to_ = from_ = NeonKit::GetColorByLevel(std::max(ApplicationModel::level, 0));
    level_ = ApplicationModel::level;
    if (banner) banner->object().setActive(false);
    if (gameOverLayer) {
        layerFade_ = gameOverLayer->get<engine::LayerFade>();
        if (!layerFade_) layerFade_ = &gameOverLayer->add<engine::LayerFade>();
    }
}

void RunLooks::update() {
    const double now = object().scene().clock().unscaledTime();
    for (size_t i = 0; i < 2; ++i) {  // the kit may change between runs
        const engine::Material* m = ballMeshes_[i] ? ballMeshes_[i]->drawMaterial() : nullptr;
        ballLooks_[i]->core = m ? coreFor(m->color) : CORE;
    }
    followLevel(now);
    if (ApplicationModel::isGameOverState()) {
        if (!falling_) startFall(now);
        drawFall(now);
    } else {
        if (falling_) endFall();
        speeds_ = {ballLeft->getSpeed(), ballRight->getSpeed()};
    }
    showBanner(now);
}

void RunLooks::followLevel(double now) {
    const int level = ApplicationModel::level;
    if (level != level_) {
        // A level up crossfades and is named; a new run (back to the first level) cuts.
        const bool up = level > level_ && level_ >= 0;
        from_ = up ? drawn_ : NeonKit::GetColorByLevel(std::max(level, 0));
        to_ = NeonKit::GetColorByLevel(std::max(level, 0));
        fadeStart_ = up ? now : -1e9;
        if (up) bannerStart_ = now;
        level_ = level;
    }
    const ColorF drawn = mix(from_, to_, smooth((now - fadeStart_) / CROSSFADE_SECONDS));
    if (drawn != drawn_ || !trackColorsKnown_) {
        drawn_ = drawn;
        trackColorsKnown_ = true;
        trackColors_ = {trackColor(drawn_, true), trackColor(drawn_, false)};
    }
    // A recycled cube may change sides: each frame, the colour of the side it is on.
    for (size_t i = 0; i < cubeLooks_.size(); ++i)
        cubeLooks_[i]->color = trackColors_[(*cubes)[i]->mapPos == MapCube::MAP_LEFT ? 0 : 1];
}

void RunLooks::showBanner(double now) {
    if (!banner) return;
    const double t = now - bannerStart_;
    const bool shown = t >= 0.0 && t < BANNER_SECONDS && ApplicationModel::isPlayingState();
    engine::SceneObject& obj = banner->object();
    if (obj.activeSelf() != shown) obj.setActive(shown);
    if (!shown) return;
    const std::string text = "LEVEL " + std::to_string(level_ + 1);
    if (banner->text() != text) banner->setText(text);
    // In quickly, held, out slowly; it grows a little as it shows.
    const float in = smooth(t / 0.15), out = 1.0f - smooth((t - 0.8) / (BANNER_SECONDS - 0.8));
    ColorF c = mix(trackColor(to_, true), WHITE, 0.45f);
    c.a = in * out;
    banner->color = c;
    const float grow = 0.9f + 0.1f * smooth(t / 0.4);
    obj.setLocalScale(Vec3(grow, grow, 1.0f));
}

MapCube* RunLooks::missedBar(const Ball3D& ball) const {
    const int side = &ball == ballLeft ? MapCube::MAP_LEFT : MapCube::MAP_RIGHT;
    const Vec3 p = ball.object().position();
    // The bar of its track under or nearest ahead of where it fell: the one it should have
    // been on (the other sub-lane's, since nothing was under it in its own).
    MapCube* best = nullptr;
    float bestGap = 1e9f;
    for (MapCube* cube : *cubes) {
        if (!cube->isOnMap || cube->mapPos != side) continue;
        const Vec3 c = cube->object().position();
        const float half = cube->object().localScale().z * 0.5f;
        if (c.z + half < p.z - 0.5f) continue;  // behind it
        const float gap = std::max(c.z - half - p.z, 0.0f) + std::abs(c.x - p.x) * 0.01f;
        if (gap < bestGap) {
            bestGap = gap;
            best = cube;
        }
    }
    return best;
}

void RunLooks::startFall(double now) {
    falling_ = true;
    fallStart_ = now;
    const Ball3D* balls[2] = {ballLeft, ballRight};
    for (size_t i = 0; i < 2; ++i) {
        Fall& f = falls_[i];
        // The rules end a run when a ball sinks below the bars' base.
        f.fallen = balls[i]->object().position().y < 0.0f;
        f.speed = speeds_[i];
        f.missed = f.fallen ? missedBar(*balls[i]) : nullptr;
    }
}

void RunLooks::drawFall(double now) {
    const double t = now - fallStart_;
    if (layerFade_) layerFade_->opacity = smooth((t - LAYER_DELAY) / LAYER_FADE);
    for (size_t i = 0; i < 2; ++i) {
        const Fall& f = falls_[i];
        if (!f.fallen) continue;
        DrawLook& look = *ballLooks_[i];
        // Under a strong pull, still carried forward a little, shrinking away as it goes.
        const float s = static_cast<float>(t);
        look.offset = Vec3(0.0f, -(1.5f * s + 30.0f * s * s), f.speed * 0.6f * s);
        look.scale = 1.0f - smooth((t - 0.15) / (FALL_SECONDS - 0.15));
        look.shadowOpacity = 1.0f - smooth(t / 0.15);
        if (f.missed) {
            // The bar it missed flashes three times, then stays lit.
            const float pulse = 0.5f - 0.5f * std::cos(static_cast<float>(t) * 6.2831853f * 3.0f);
            const float hot = t < 1.0 ? pulse : 0.7f;
            for (size_t c = 0; c < cubeLooks_.size(); ++c)
                if ((*cubes)[c] == f.missed)
                    cubeLooks_[c]->color = mix(cubeLooks_[c]->color, WHITE, hot);
        }
    }
}

void RunLooks::endFall() {
    falling_ = false;
    if (layerFade_) layerFade_->opacity = 1.0f;
    for (DrawLook* look : ballLooks_) {
        look->offset = Vec3(0.0f);
        look->scale = 1.0f;
        look->shadowOpacity = 1.0f;
    }
    falls_ = {};
}

}  // namespace game
