// Screen-sized and control sprites of the UI.
#include <algorithm>
#include <cmath>

#include "Palette.h"
#include "Sprites.h"

namespace assetgen {

namespace {

// Caption sizes in pixels of the em, as the game sizes its texts (DejaVu Sans Bold's line is
// 1.164 em, so 46 is a line 54 pixels tall).
constexpr int kBadgeSize = 46;
constexpr int kTapSize = 40;
constexpr int kTitleSize = 163;

constexpr float kPi = 3.14159265f;

float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

void overlay(AssetWriter& out) {
    // Stretched over the screen; small is enough since it is a smooth gradient.
    const int w = 270, h = 480;
    Raster r(w, h);
    const Rgba top{0.12f, 0.05f, 0.26f, 1}, bottom{0.03f, 0.02f, 0.11f, 1};
    r.fill([](V2) { return -1e9f; },
           [&](V2 p) {
               float t = p.y / float(h);
               Rgba c = mix(top, bottom, smoothstep(0.0f, 1.0f, t));
               // Mostly opaque; the corners close in so the centre reads as lit from behind.
               V2 q{(p.x / float(w) - 0.5f) * 2.0f, (t - 0.45f) * 2.0f};
               float v = std::sqrt(q.x * q.x * 0.8f + q.y * q.y * 0.6f);
               c.a = 0.86f + 0.11f * smoothstep(0.35f, 1.25f, v);
               return c;
           });
    out.png("UI/overlay", r);
}

void button(AssetWriter& out) {
    // Square with modest corners: the scene rounds buttons further with a corner radius,
    // up to circles, and the shape survives any stretch. The sides run to the texture's edge
    // (their soft edge falls outside it): a side drawn a pixel in would cut flats into a disc
    // where the circle meets it.
    const int s = 256;
    const float radius = 40.0f;
    Raster r(s, s);
    auto shape = [=](V2 p) {
        return sdfRoundBox(p, {s * 0.5f, s * 0.5f}, {s * 0.5f + 1, s * 0.5f + 1}, radius);
    };
    // White so the scene can tint it; a soft top-to-bottom shade gives it depth.
    r.fill(shape, [=](V2 p) {
        float t = p.y / float(s);
        float v = 1.0f - 0.2f * smoothstep(0.3f, 1.0f, t);
        return Rgba{v, v, v, 1};
    });
    // A glassy highlight over the upper half.
    r.fill([=](V2 p) { return std::max(shape(p) + 10.0f, p.y - s * 0.42f); },
           [=](V2 p) {
               float t = p.y / (s * 0.42f);
               return Rgba{1, 1, 1, 0.22f * (1.0f - t)};
           });
    out.png("UI/button", r);
}

void panel(AssetWriter& out) {
    const int s = 512;
    const float radius = 56.0f;
    Raster r(s, s);
    auto shape = [=](V2 p) {
        return sdfRoundBox(p, {s * 0.5f, s * 0.5f}, {s * 0.5f - 2, s * 0.5f - 2}, radius);
    };
    r.fill(shape, [=](V2 p) {
        float v = 1.0f - 0.08f * (p.y / float(s));
        return Rgba{v, v, v, 0.9f};
    });
    // An opaque rim frames the panel whatever tint it gets.
    r.fill([=](V2 p) { return std::abs(shape(p) + 3.0f) - 3.0f; }, Rgba{1, 1, 1, 1});
    out.png("UI/panel", r);
}

/// A face of the chooser: opaque (it is drawn in the 3D pass without blending), a deep indigo
/// face under a bright rim of `rim`, at `w` x `h` with corners of `radius`.
void chooserFace(AssetWriter& out, const char* name, int w, int h, float radius, Rgba rim) {
    Raster r(w, h);
    auto shape = [=](V2 p) {
        return sdfRoundBox(p, {w * 0.5f, h * 0.5f}, {w * 0.5f - 14, h * 0.5f - 14}, radius);
    };
    // Outside the rounded face: the chooser's backdrop colour, so the corners do not show.
    r.fill([](V2) { return -1e6f; }, Rgba{0.035f, 0.025f, 0.1f, 1});
    r.fill(shape, [=](V2 p) {
        float t = p.y / float(h);
        return Rgba{0.16f + 0.05f * t, 0.13f + 0.03f * t, 0.34f + 0.08f * t, 1};
    });
    // A soft inner glow inside the rim, then the rim itself.
    r.fill([=](V2 p) { return std::abs(shape(p) + 10.0f) - 10.0f; },
           [=](V2 p) {
               float d = std::clamp(-shape(p) / 20.0f, 0.0f, 1.0f);
               float v = 0.55f * (1.0f - d);
               return Rgba{0.16f + v, 0.13f + v, 0.34f + v, 1};
           });
    r.fill([=](V2 p) { return std::abs(shape(p) + 4.0f) - 4.0f; }, rim);
    out.png(name, r);
}

void kitCard(AssetWriter& out) {
    // The panels' face. The scene tints it white, or magenta for the chosen kit, which
    // recolours the rim and warms the face.
    chooserFace(out, "UI/kit_card", 384, 320, 34.0f, Rgba{1, 1, 1, 1});
    // The chooser's two buttons keep their colour in the rim, drawn untinted: a tint would
    // colour the backdrop-coloured corners too, a box around the button. Home is round, as
    // every home button is; the neon-kits button a pill of its own proportions.
    chooserFace(out, "UI/chooser_home", 256, 256, 114.0f, Rgba{1.0f, 0.35f, 0.85f, 1});
    chooserFace(out, "UI/chooser_neon", 560, 200, 86.0f, Rgba{0.25f, 0.92f, 1.0f, 1});
}

void badge(AssetWriter& out, const Font& font) {
    const int w = 440, h = 130;
    Raster r(w, h);
    const V2 c{w * 0.5f, h * 0.5f};
    const Rgba gold{1.0f, 0.86f, 0.28f, 1}, coral{1.0f, 0.36f, 0.42f, 1};
    auto banner = [=](V2 p) { return sdfRoundBox(p, c, {168, 42}, 24); };
    // Ribbon tails behind the banner.
    for (int side = -1; side <= 1; side += 2) {
        float sx = float(side);
        r.fill(
            [=](V2 p) {
                V2 q{c.x + sx * (p.x - c.x), p.y};  // mirror to draw both tails from one shape
                return sdfPolygon(q, {{c.x + 140, c.y - 18},
                                      {c.x + 210, c.y - 18},
                                      {c.x + 190, c.y + 12},
                                      {c.x + 210, c.y + 42},
                                      {c.x + 140, c.y + 42}}) -
                       4.0f;
            },
            Rgba{0.78f, 0.20f, 0.36f, 1});
    }
    r.glow(banner, Rgba{1.0f, 0.6f, 0.3f, 0.55f}, 12.0f);
    r.fill(banner, [=](V2 p) { return mix(gold, coral, smoothstep(c.y - 42, c.y + 42, p.y)); });
    r.fill([=](V2 p) { return std::abs(banner(p) + 6.0f) - 2.0f; }, Rgba{1, 1, 1, 0.55f});
    r.text(font, "NEW BEST!", kBadgeSize, {c.x + 2, c.y + 3}, Rgba{0.45f, 0.08f, 0.18f, 0.55f});
    r.text(font, "NEW BEST!", kBadgeSize, c, Rgba{1, 1, 1, 1});
    // Two small sparkles.
    for (V2 s : {V2{c.x - 186, c.y - 44}, V2{c.x + 182, c.y - 46}}) {
        const auto star = starPolygon(s, 4, 16, 4.5f);
        r.fill([&](V2 p) { return sdfPolygon(p, star); }, Rgba{1, 1, 1, 1}, Box::around(s, 18, 18));
    }
    out.png("UI/badge_newbest", r);
}

void how2play(AssetWriter& out, const Font& font) {
    const int s = 600;
    Raster r(s, s);
    const Rgba white{1, 1, 1, 1};
    const V2 c{s * 0.5f, s * 0.5f};
    // The phone, and the line that splits it into the two halves.
    r.fill([=](V2 p) { return std::abs(sdfRoundBox(p, c, {168, 272}, 44)) - 6.0f; }, white);
    for (int i = 0; i < 12; ++i) {
        float y0 = 60.0f + float(i) * 41.0f;
        r.fill(
            [=](V2 p) {
                return sdfSegment(p, {c.x, y0}, {c.x, y0 + 20}, 3.5f);
            },
            Rgba{1, 1, 1, 0.7f}, Box::around({c.x, y0 + 10}, 8, 16));
    }
    for (int side = -1; side <= 1; side += 2) {
        float x = c.x + float(side) * 84.0f;
        // A ball hopping inwards along an arc, above the finger: the left ball hops right,
        // the right ball hops left.
        const V2 ac{x, 214};
        const float arcR = 40.0f, halfArc = 1.05f;
        float startA = -kPi * 0.5f + float(side) * halfArc;
        float endA = -kPi * 0.5f - float(side) * halfArc;
        V2 ballAt = ac + V2(std::cos(startA), std::sin(startA)) * arcR + V2(0, 22);
        const Box around = Box::around({x, 214}, 80, 70);
        r.fill([=](V2 p) { return sdfCircle(p, ballAt, 16); }, white, around);
        r.fill([=](V2 p) { return sdfArc(p, ac, -kPi * 0.5f, halfArc, arcR, 4.5f); },
               Rgba{1, 1, 1, 0.85f}, around);
        V2 e = ac + V2(std::cos(endA), std::sin(endA)) * arcR;
        V2 normal{std::cos(endA), std::sin(endA)};
        V2 tangent = -float(side) * V2(-std::sin(endA), std::cos(endA));
        r.fill(
            [=](V2 p) {
                return sdfPolygon(p, {e + tangent * 18.0f, e + normal * 12.0f - tangent * 3.0f,
                                      e - normal * 12.0f - tangent * 3.0f}) -
                       1.0f;
            },
            white, around);
        // The touch: a fingertip with two ripples.
        const V2 t{x, 336};
        const Box touch = Box::around(t, 82, 82);
        r.fill([=](V2 p) { return sdfCircle(p, t, 30); }, white, touch);
        r.fill([=](V2 p) { return sdfRing(p, t, 52, 4.5f); }, Rgba{1, 1, 1, 0.8f}, touch);
        r.fill([=](V2 p) { return sdfRing(p, t, 74, 3.5f); }, Rgba{1, 1, 1, 0.45f}, touch);
        r.text(font, "TAP", kTapSize, {x, 460}, white);
    }
    out.png("UI/how2play", r);
}

void title(AssetWriter& out, const Font& font) {
    const int w = 1024, h = 300;
    Raster r(w, h);
    const V2 c{w * 0.5f, h * 0.5f};
    const int size = kTitleSize;
    // Neon tube look: a wide coloured halo, a tighter bright one, then the white core.
    r.textGlow(font, "DUO HOP", size, c, Rgba{0.95f, 0.25f, 0.85f, 0.75f}, 10);
    r.textGlow(font, "DUO HOP", size, c, Rgba{1.0f, 0.7f, 1.0f, 0.6f}, 3);
    r.text(font, "DUO HOP", size, c, Rgba{1, 1, 1, 1});
    out.png("UI/title", r);
}

}  // namespace

void writeUiSprites(TaskList& jobs, AssetWriter& out, const Font& font) {
    jobs.add([&] { overlay(out); });
    jobs.add([&] { button(out); });
    jobs.add([&] { panel(out); });
    jobs.add([&] { kitCard(out); });
    jobs.add([&] { badge(out, font); });
    jobs.add([&] { how2play(out, font); });
    jobs.add([&] { title(out, font); });
}

}  // namespace assetgen
