// White icons, designed in a unit box (y down) and drawn at kIconSize pixels.
#include <cmath>
#include <functional>

#include "Sprites.h"

namespace assetgen {

namespace {

constexpr int kIconSize = 192;
constexpr float kPi = 3.14159265f;
const Rgba kWhite{1, 1, 1, 1};

using Sdf = std::function<float(V2)>;

/// Lifts a unit-box distance function to pixels.
Sdf px(Sdf unit) {
    // Both scalings are needed: the point shrinks to the unit box and the distance grows back to
    // pixels. Pixel (96, 96) is looked up at (0.5, 0.5), and a unit distance of 0.01 comes back as
    // 1.92 pixels.
    return [unit](V2 p) { return unit(p / float(kIconSize)) * float(kIconSize); };
}

Raster blank() {
    return Raster(kIconSize, kIconSize);
}

// Negative distances are inside, so subtracting 0.025 pushes the outline out by 4.8 pixels and
// rounds its corners. The speaker's right edge therefore lies at 0.525, not 0.50, which matters
// when placing anything beside it.
float speaker(V2 p) {
    return sdfPolygon(p, {{0.16f, 0.39f},
                          {0.31f, 0.39f},
                          {0.50f, 0.21f},
                          {0.50f, 0.79f},
                          {0.31f, 0.61f},
                          {0.16f, 0.61f}}) -
           0.025f;
}

float musicNote(V2 p) {
    float heads = sdfUnion(sdfEllipse(p, {0.32f, 0.72f}, {0.105f, 0.08f}),
                           sdfEllipse(p, {0.68f, 0.64f}, {0.105f, 0.08f}));
    // The box sizes are half extents, and the stems' outer edges meet the ends of the beam: 0.405
    // - 0.027 = 0.378 on the left and 0.765 + 0.027 = 0.792 on the right. Move a stem and the
    // beam's corners have to follow.
    float stems = sdfUnion(sdfRoundBox(p, {0.405f, 0.48f}, {0.027f, 0.25f}, 0.01f),
                           sdfRoundBox(p, {0.765f, 0.40f}, {0.027f, 0.25f}, 0.01f));
    float beam =
        sdfPolygon(p, {{0.378f, 0.21f}, {0.792f, 0.12f}, {0.792f, 0.25f}, {0.378f, 0.34f}});
    return sdfUnion(heads, sdfUnion(stems, beam));
}

/// A slash across the glyph, with a transparent gap on both sides so it reads at small sizes.
void slash(Raster& r, V2 a, V2 b) {
    // The erase has to come first, since it would wipe out the line if it came second. Its half
    // width of 0.085 against the line's 0.042 leaves a gap of 0.043, about 8 pixels, on each side.
    r.erase(px([=](V2 p) { return sdfSegment(p, a, b, 0.085f); }));
    r.fill(px([=](V2 p) { return sdfSegment(p, a, b, 0.042f); }), kWhite);
}

}  // namespace

// Each job builds its own Raster and shares only `out`, which it holds by reference, so the writer
// must outlive the jobs.
void writeIcons(TaskList& jobs, AssetWriter& out) {
    jobs.add([&out] {
        Raster r = blank();
        r.fill(px([](V2 p) {
                   // The corners' x values average (0.37 + 0.37 + 0.76) / 3 = 0.5, which puts the
                   // triangle's centre of mass, not its bounding box, in the middle of the icon.
                   return sdfPolygon(p, {{0.37f, 0.27f}, {0.37f, 0.73f}, {0.76f, 0.5f}}) - 0.05f;
               }),
               kWhite);
        out.png("UI/icon_play", r);
    });
    jobs.add([&out] {
        Raster r = blank();
        r.fill(px([](V2 p) {
                   // The bars mirror each other about x = 0.5 and span 0.275 to 0.445 and 0.555 to
                   // 0.725, leaving about 21 pixels between them.
                   return sdfUnion(sdfRoundBox(p, {0.36f, 0.5f}, {0.085f, 0.27f}, 0.05f),
                                   sdfRoundBox(p, {0.64f, 0.5f}, {0.085f, 0.27f}, 0.05f));
               }),
               kWhite);
        out.png("UI/icon_pause", r);
    });
    jobs.add([&out] {
        Raster r = blank();
        r.fill(
            px([](V2 p) {
                float roof = sdfPolygon(p, {{0.5f, 0.17f}, {0.12f, 0.50f}, {0.88f, 0.50f}}) - 0.03f;
                float chimney = sdfRoundBox(p, {0.71f, 0.28f}, {0.045f, 0.10f}, 0.015f);
                float body = sdfRoundBox(p, {0.5f, 0.64f}, {0.26f, 0.2f}, 0.04f);
                // The door reaches down to 0.92, past the bottom of the body at 0.84, so the cut
                // opens through the lower edge instead of leaving a strip of wall under it.
                float door = sdfRoundBox(p, {0.5f, 0.78f}, {0.075f, 0.14f}, 0.035f);
                return sdfCut(sdfUnion(sdfUnion(roof, chimney), body), door);
            }),
            kWhite);
        out.png("UI/icon_home", r);
    });
    jobs.add([&out] {
        Raster r = blank();
        const V2 c{0.5f, 0.53f};
        // With y down, -45 degrees is the upper right. The arc is centred on the opposite side, at
        // 135 degrees, and reaches 150 degrees each way, which leaves a 60 degree gap from -75 to
        // -15.
        const float radius = 0.27f, gapAt = -kPi * 0.25f, halfGap = kPi / 6.0f;
        r.fill(px([=](V2 p) { return sdfArc(p, c, gapAt + kPi, kPi - halfGap, radius, 0.062f); }),
               kWhite);
        // Arrowhead at the arc's upper end, pointing on clockwise into the gap.
        float a = gapAt - halfGap;
        V2 e = c + V2(std::cos(a), std::sin(a)) * radius;
        // The derivative of the circle point by angle, so it points the way angles grow, which is
        // clockwise on screen. At -75 degrees it is about (0.97, 0.26): right and slightly down.
        V2 tangent{-std::sin(a), std::cos(a)};
        V2 normal{std::cos(a), std::sin(a)};
        r.fill(px([=](V2 p) {
                   // The tip lies 0.17 ahead of the arc's end, while the base starts 0.02 behind
                   // it so that the head overlaps the stroke without a seam.
                   return sdfPolygon(p, {e + tangent * 0.17f, e + normal * 0.14f - tangent * 0.02f,
                                         e - normal * 0.14f - tangent * 0.02f}) -
                          0.012f;
               }),
               kWhite);
        out.png("UI/icon_retry", r);
    });
    jobs.add([&out] {
        Raster r = blank();
        r.fill(px([](V2 p) {
                   // Both arcs face right (angle 0) and open 0.8 radians each way. The inner one
                   // ends near x = 0.60, which with its half width of 0.036 still clears the
                   // speaker's edge.
                   float waves = sdfUnion(sdfArc(p, {0.5f, 0.5f}, 0.0f, 0.8f, 0.14f, 0.036f),
                                          sdfArc(p, {0.5f, 0.5f}, 0.0f, 0.8f, 0.27f, 0.036f));
                   return sdfUnion(speaker(p), waves);
               }),
               kWhite);
        out.png("UI/icon_sound_on", r);
    });
    jobs.add([&out] {
        Raster r = blank();
        r.fill(px([](V2 p) {
                   // The cross is centred on (0.72, 0.50), in the space the waves take in the
                   // sound-on icon; the shared speaker keeps the two icons aligned.
                   float cross = sdfUnion(sdfSegment(p, {0.62f, 0.40f}, {0.82f, 0.60f}, 0.038f),
                                          sdfSegment(p, {0.62f, 0.60f}, {0.82f, 0.40f}, 0.038f));
                   return sdfUnion(speaker(p), cross);
               }),
               kWhite);
        out.png("UI/icon_sound_off", r);
    });
    jobs.add([&out] {
        Raster r = blank();
        r.fill(px(musicNote), kWhite);
        out.png("UI/icon_music_on", r);
    });
    jobs.add([&out] {
        Raster r = blank();
        r.fill(px(musicNote), kWhite);
        // Has to follow the fill, because the gap is erased out of the note already drawn. Uniting
        // the slash with the note instead would merge them into one white shape.
        slash(r, {0.17f, 0.17f}, {0.83f, 0.83f});
        out.png("UI/icon_music_off", r);
    });
    jobs.add([&out] {
        Raster r = blank();
        r.fill(
            px([](V2 p) {
                float body = sdfRoundBox(p, {0.5f, 0.65f}, {0.26f, 0.2f}, 0.06f);
                float shackle = sdfArc(p, {0.5f, 0.42f}, -kPi * 0.5f, kPi * 0.5f, 0.155f, 0.052f);
                // The legs start where the half circle ends, at x = 0.5 - 0.155 and 0.5 + 0.155,
                // with the same half width. They run to 0.5, inside the body whose top is at 0.45,
                // so the parts join without a gap.
                float legs = sdfUnion(sdfSegment(p, {0.345f, 0.42f}, {0.345f, 0.5f}, 0.052f),
                                      sdfSegment(p, {0.655f, 0.42f}, {0.655f, 0.5f}, 0.052f));
                float hole = sdfUnion(sdfCircle(p, {0.5f, 0.61f}, 0.058f),
                                      sdfRoundBox(p, {0.5f, 0.70f}, {0.026f, 0.075f}, 0.02f));
                return sdfCut(sdfUnion(body, sdfUnion(shackle, legs)), hole);
            }),
            kWhite);
        out.png("UI/icon_lock", r);
    });
    jobs.add([&out] {
        Raster r = blank();
        const std::vector<V2> gem{
            {0.30f, 0.22f}, {0.70f, 0.22f}, {0.87f, 0.41f}, {0.5f, 0.86f}, {0.13f, 0.41f}};
        // `gem` is captured by reference and lives until the job ends, so it outlasts the function
        // built around it here.
        r.fill(px([&](V2 p) { return sdfPolygon(p, gem) - 0.02f; }), kWhite);
        // Facets as thin transparent cuts.
        r.erase(px([](V2 p) {
            float d = sdfSegment(p, {0.13f, 0.41f}, {0.87f, 0.41f}, 0.013f);
            d = sdfUnion(d, sdfSegment(p, {0.40f, 0.41f}, {0.5f, 0.86f}, 0.013f));
            d = sdfUnion(d, sdfSegment(p, {0.60f, 0.41f}, {0.5f, 0.86f}, 0.013f));
            d = sdfUnion(d, sdfSegment(p, {0.5f, 0.22f}, {0.40f, 0.41f}, 0.013f));
            d = sdfUnion(d, sdfSegment(p, {0.5f, 0.22f}, {0.60f, 0.41f}, 0.013f));
            return d;
        }));
        out.png("UI/icon_bonus", r);
    });
    jobs.add([&out] {
        Raster r = blank();
        const auto star = starPolygon({0.5f, 0.31f}, 5, 0.10f, 0.043f);
        r.fill(px([&](V2 p) {
                   // The larger of two distances is their intersection: the circle, kept only
                   // below y = 0.17. That gives the cup a flat rim at 0.17 and a round bottom at
                   // 0.50.
                   float cup = std::max(sdfCircle(p, {0.5f, 0.27f}, 0.23f), 0.17f - p.y);
                   // Each arc faces outwards and opens 108 degrees each way, more than a half
                   // circle, so its ends bend back and finish inside the cup.
                   float handles =
                       sdfUnion(sdfArc(p, {0.28f, 0.30f}, kPi, kPi * 0.6f, 0.085f, 0.03f),
                                sdfArc(p, {0.72f, 0.30f}, 0.0f, kPi * 0.6f, 0.085f, 0.03f));
                   float stem = sdfRoundBox(p, {0.5f, 0.58f}, {0.045f, 0.09f}, 0.01f);
                   float base = sdfRoundBox(p, {0.5f, 0.72f}, {0.16f, 0.045f}, 0.02f);
                   float plinth = sdfRoundBox(p, {0.5f, 0.815f}, {0.23f, 0.05f}, 0.025f);
                   // The star is cut from the finished union; cut from the cup alone, it could be
                   // filled again by a part joined later.
                   return sdfCut(
                       sdfUnion(sdfUnion(cup, handles), sdfUnion(stem, sdfUnion(base, plinth))),
                       sdfPolygon(p, star));
               }),
               kWhite);
        out.png("UI/icon_rank", r);
    });
    jobs.add([&out] {
        Raster r = blank();
        const auto star = starPolygon({0.5f, 0.535f}, 5, 0.37f, 0.155f);
        // The growth of 0.03 rounds the star's points by about 6 pixels.
        r.fill(px([&](V2 p) { return sdfPolygon(p, star) - 0.03f; }), kWhite);
        out.png("UI/icon_rate", r);
    });
    jobs.add([&out] {
        Raster r = blank();
        r.fill(px([](V2 p) {
                   float basket =
                       sdfPolygon(
                           p, {{0.28f, 0.30f}, {0.86f, 0.30f}, {0.77f, 0.59f}, {0.36f, 0.59f}}) -
                       0.02f;
                   float handle = sdfUnion(sdfSegment(p, {0.10f, 0.20f}, {0.22f, 0.20f}, 0.036f),
                                           sdfSegment(p, {0.22f, 0.20f}, {0.35f, 0.67f}, 0.036f));
                   // This rail's upper edge is at 0.634 and the basket ends at 0.61, while the
                   // wheels start at 0.732, below the rail's lower edge at 0.706. Both gaps are
                   // about 5 pixels, so thickening the rail soon closes them.
                   handle = sdfUnion(handle, sdfSegment(p, {0.35f, 0.67f}, {0.80f, 0.67f}, 0.036f));
                   float wheels = sdfUnion(sdfCircle(p, {0.39f, 0.80f}, 0.068f),
                                           sdfCircle(p, {0.74f, 0.80f}, 0.068f));
                   // The slots end inside the basket, from about 0.35 to 0.54 in y, so they read
                   // as holes and do not split its rim.
                   float slots = sdfUnion(sdfSegment(p, {0.47f, 0.37f}, {0.49f, 0.52f}, 0.016f),
                                          sdfSegment(p, {0.66f, 0.37f}, {0.64f, 0.52f}, 0.016f));
                   return sdfCut(sdfUnion(sdfUnion(basket, handle), wheels), slots);
               }),
               kWhite);
        out.png("UI/icon_cart", r);
    });
    jobs.add([&out] {
        // Close: a cross, for screens laid over others.
        Raster r = blank();
        r.fill(px([](V2 p) {
                   return sdfUnion(sdfSegment(p, {0.27f, 0.27f}, {0.73f, 0.73f}, 0.06f),
                                   sdfSegment(p, {0.73f, 0.27f}, {0.27f, 0.73f}, 0.06f));
               }),
               kWhite);
        out.png("UI/icon_close", r);
    });
    jobs.add([&out] {
        // Share: three linked nodes, the sign phones use for handing something on.
        Raster r = blank();
        r.fill(px([](V2 p) {
                   const V2 a{0.70f, 0.25f}, b{0.30f, 0.50f}, c{0.70f, 0.75f};
                   float nodes = sdfUnion(sdfCircle(p, a, 0.11f),
                                          sdfUnion(sdfCircle(p, b, 0.11f), sdfCircle(p, c, 0.11f)));
                   // The links run from centre to centre; their ends disappear under the discs,
                   // whose radius of 0.11 is well above the line's half width of 0.035.
                   float links = sdfUnion(sdfSegment(p, a, b, 0.035f), sdfSegment(p, b, c, 0.035f));
                   return sdfUnion(nodes, links);
               }),
               kWhite);
        out.png("UI/icon_share", r);
    });
}

}  // namespace assetgen
