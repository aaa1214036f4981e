#pragma once
/// GLSL ES 3.00 sources of the renderer's programs. Scene passes compute a glow amount per
/// fragment (0 = no bloom, 1 = full bloom); in the glow pass (uGlowPass = 1, drawn into the
/// small bloom buffer) they write colour × glow instead of the colour. With bloom on
/// (uBloomOn = 1) the scene pass adds the blurred glow read back from that buffer and darkens
/// the corners: the composite is folded into the scene's own shaders, no extra pass.
/// The full-screen passes and the quads read one input, vUv, and not gl_FragCoord: with
/// the same inputs, a software rasteriser builds one triangle set-up for all of them rather
/// than one per program, each a few milliseconds of the first frame.

namespace engine::shaders {

// --- meshes -----------------------------------------------------------------------------

inline constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * w;
}
)";

/// Shared by the three surface kinds: lights, fog and the material's uniforms.
inline constexpr const char* kSurfaceCommon = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uShininess;
uniform sampler2D uTex;
uniform int uHasTex;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uLightCount;
uniform vec4 uLightPos[4];    // w = 1: point at xyz; w = 0: direction the light travels
uniform vec3 uLightColor[4];  // colour × intensity
uniform float uLightRange[4];
uniform vec3 uAmbient;
uniform int uBlended;         // 1: alpha is coverage, not the glow mask
uniform int uGlowPass;        // 1: write colour × glow for the bloom buffer
uniform int uBloomOn;         // 1: add the blurred glow and the vignette
uniform sampler2D uBloom;
uniform vec2 uInvTarget;      // 1 / the target's size in pixels
out vec4 fragColor;

vec3 albedo() {
    vec3 c = uColor.rgb;
    if (uHasTex == 1) c *= texture(uTex, vUv).rgb;
    return c;
}

float fogAmount() {
    float d = length(vWorld - uCameraPos);
    return 1.0 - exp(-pow(d * uFogDensity, 1.6));
}

void lighting(vec3 n, vec3 v, out vec3 diffuse, out vec3 specular) {
    diffuse = uAmbient;
    specular = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        if (i >= uLightCount) break;
        vec3 l;
        float att = 1.0;
        if (uLightPos[i].w > 0.5) {
            vec3 toLight = uLightPos[i].xyz - vWorld;
            float dist = length(toLight);
            l = toLight / max(dist, 1e-4);
            float k = clamp(1.0 - dist / uLightRange[i], 0.0, 1.0);
            att = k * k;
        } else {
            l = -normalize(uLightPos[i].xyz);
        }
        float ndl = max(dot(n, l), 0.0);
        diffuse += uLightColor[i] * ndl * att;
        vec3 h = normalize(l + v);
        specular += uLightColor[i] * pow(max(dot(n, h), 0.0), uShininess) * att * step(0.0, ndl);
    }
}

vec4 finish(vec3 rgb, float glow) {
    float f = fogAmount();
    rgb = mix(rgb, uFogColor, f);
    glow = clamp(glow * (1.0 - f), 0.0, 1.0);
    if (uGlowPass == 1) return vec4(rgb * glow, 1.0);
    if (uBloomOn == 1) {
        vec2 uv = gl_FragCoord.xy * uInvTarget;
        if (uBlended == 0) rgb += texture(uBloom, uv).rgb;
        vec2 q = uv - 0.5;
        rgb *= 1.0 - 0.56 * dot(q, q);
    }
    return uBlended == 1 ? vec4(rgb, uColor.a) : vec4(rgb, glow);
}
)";

inline constexpr const char* kLitMain = R"(
uniform vec4 uOutline;  // the silhouette ring: rgb, a = strength (0: none)
uniform float uCore;    // how far the centre facing the camera is lifted to white
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorld);
    vec3 diffuse, specular;
    lighting(n, v, diffuse, specular);
    vec3 base = albedo();
    float facing = max(dot(n, v), 0.0);
    float rim = pow(1.0 - facing, 3.0);
    vec3 tint = uHasTex == 1 ? texture(uTex, vUv).rgb : vec3(1.0);
    vec3 rgb = base * diffuse + specular * 0.6 + uEmission * tint + base * rim * 0.5;
    float glow = 0.1 + 0.4 * max(max(uEmission.r, uEmission.g), uEmission.b) + rim * 0.3;
    // A ball on a bar of its own hue: a hot core and a dark ring at the edge set it apart.
    rgb = mix(rgb, vec3(1.0), uCore * smoothstep(0.6, 1.0, facing));
    float ring = uOutline.a * (1.0 - smoothstep(0.35, 0.6, facing));
    rgb = mix(rgb, uOutline.rgb, ring);
    glow *= 1.0 - ring;
    fragColor = finish(rgb, glow);
}
)";

/// Neon bars: a dim body with hot edges in the material colour; emission scales the glow
/// (white = full strength), so recolouring a cube keeps it glowing in its new colour.
/// Drawn on the unit cube, whose faces' uv run 0..1 across them: the edges are found from the
/// uv and the inputs stay those of the lit surfaces (one triangle set-up for both).
inline constexpr const char* kNeonMain = R"(
uniform vec3 uScale;    // the object's size in world units (unit mesh × scale)
uniform mat3 uToLocal;  // world directions into the object's own, unrotated axes
void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorld);
    // u runs along y (along x on the y faces), v along the face's third axis.
    vec3 an = abs(uToLocal * n);
    vec2 extent = an.x > 0.5 ? uScale.yz : (an.y > 0.5 ? uScale.xz : uScale.yx);
    vec2 d = (0.5 - abs(vUv - 0.5)) * extent;
    float edgeDist = min(d.x, d.y);
    float edge = exp(-edgeDist / 0.07);
    float halo = exp(-edgeDist / 0.35);
    float strength = max(max(uEmission.r, uEmission.g), uEmission.b);
    vec3 base = albedo();
    // Dark level colours still read as neon: their light is lifted towards full brightness
    // (half-way), keeping the hue.
    float peak = max(max(base.r, base.g), max(base.b, 0.05));
    vec3 light = base * mix(1.0, 1.0 / peak, 0.5);
    vec3 diffuse, specular;
    lighting(n, v, diffuse, specular);
    float facing = max(dot(n, v), 0.0);
    vec3 body = base * (0.06 + 0.1 * diffuse + 0.12 * (1.0 - facing));
    vec3 hot = mix(light, vec3(1.0), 0.55);
    vec3 rgb = body + strength * (light * (0.2 + 0.5 * halo) + hot * edge * 0.85) + specular * 0.1;
    float glow = strength * (0.3 + 0.7 * max(edge, halo * 0.55));
    fragColor = finish(rgb, glow);
}
)";

inline constexpr const char* kUnlitMain = R"(
void main() {
    vec3 rgb = albedo() + uEmission;
    float glow = 0.2 + max(max(uEmission.r, uEmission.g), uEmission.b);
    fragColor = finish(rgb, glow);
}
)";

// --- full-screen passes -----------------------------------------------------------------

/// A full-screen triangle from gl_VertexID; vUv covers 0..1 over the screen.
inline constexpr const char* kScreenVertex = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

/// The background: a convex polygon of the screen (uv 0..1, up to 5 corners) drawn as a fan
/// on the far plane, after the opaque meshes and with the depth test, so that it shades only
/// the pixels they left uncovered. The CPU cuts the screen at the horizon: the sky and the
/// ground each shade only their own side, with no branch that a software rasteriser would
/// run both ways.
inline constexpr const char* kBackgroundVertex = R"(#version 300 es
uniform vec2 uCorners[5];
out vec2 vUv;
void main() {
    vUv = uCorners[gl_VertexID];
    gl_Position = vec4(vUv * 2.0 - 1.0, 1.0, 1.0);
}
)";

/// Shared by the sky and the ground. The view ray is affine in the screen's uv for any
/// projection, so it is three vectors the CPU derives once a frame rather than the inverse
/// view-projection applied twice per fragment.
inline constexpr const char* kBackgroundCommon = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform vec3 uRayOrigin;  // the ray at uv (0, 0); not normalised
uniform vec3 uRayU;       // its change from u = 0 to 1
uniform vec3 uRayV;       // and from v = 0 to 1
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uGridColor;
uniform int uGlowPass;
uniform int uBloomOn;
uniform sampler2D uBloom;
uniform vec2 uTargetSize;  // in pixels: vUv * uTargetSize is the fragment's pixel
out vec4 fragColor;

vec3 viewDir() {
    vec3 ray = uRayOrigin + vUv.x * uRayU + vUv.y * uRayV;
    return ray * inversesqrt(dot(ray, ray));
}

/// Sky and a warm glow on the horizon straight ahead.
vec3 sky(vec3 dir) {
    vec3 c = mix(uSkyHorizon, uSkyTop, smoothstep(0.0, 0.45, dir.y));
    float ahead = max(dir.z, 0.0);
    float a2 = ahead * ahead;
    return c + uGridColor * (0.35 * exp(-abs(dir.y) * 14.0) * (a2 * a2 * a2));
}

vec4 finish(vec3 rgb, float glow) {
    if (uGlowPass == 1) return vec4(rgb * glow, 1.0);
    if (uBloomOn == 1) {
        rgb += texture(uBloom, vUv).rgb;
        vec2 q = vUv - 0.5;
        rgb *= 1.0 - 0.56 * dot(q, q);
        // A little positive dither breaks up banding in the darkened sky.
        vec2 px = vUv * uTargetSize;
        rgb += fract(52.9829189 * fract(dot(px, vec2(0.06711056, 0.00583715)))) / 255.0;
    }
    return vec4(rgb, glow);
}
)";

/// Above the horizon: the sky alone (it has no glow, so the glow pass leaves it out).
inline constexpr const char* kSkyMain = R"(
void main() {
    fragColor = finish(sky(viewDir()), 0.0);
}
)";

/// Below the horizon: a neon grid on the ground plane far below the track, fading into the sky.
inline constexpr const char* kGroundMain = R"(
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uGroundY;
void main() {
    vec3 dir = viewDir();
    float up = dir.y;
    vec3 rgb;
    float glow = 0.0;
    if (up < -0.001) {
        float t = (uGroundY - uCameraPos.y) / up;
        vec2 cell = (uCameraPos.xz + dir.xz * t) / vec2(4.5, 6.0);
        vec2 w = fwidth(cell);
        vec2 g = abs(fract(cell - 0.5) - 0.5) / max(w, vec2(1e-4));
        float line = 1.0 - min(min(g.x, g.y), 1.0);
        // Lines thin out into the distance, where they would only shimmer.
        float fade = exp(-t * uFogDensity * 1.6);
        rgb = mix(uFogColor * 0.2, uFogColor, 1.0 - fade);
        rgb += uGridColor * line * fade * 0.55;
        // Only near the horizon does the ground fade into the sky.
        if (up > -0.02) rgb = mix(rgb, sky(dir), smoothstep(-0.02, 0.0, up));
        glow = line * fade * 0.35;
    } else {
        rgb = sky(dir);
    }
    fragColor = finish(rgb, glow);
}
)";

/// The bloom's blur as one GPU pass, from the glow buffer into one half its size (the kernel
/// and its CPU form: platform/render/GlowBlur.h). Each tap is a bilinear read at a corner of
/// four glow texels, so it is one texel of the glow halved (the near glow), and the near glow
/// needs no buffer and no pass of its own. uTexel is one glow texel; uWeights those of the
/// centre, a diagonal read, an axis read at 1.5 and one at 3 (reads of the near glow).
inline constexpr const char* kBloomFragment = R"(#version 300 es
// Reads land on texel corners: half floats miss them by enough to show next to a hot edge.
precision highp float;
in vec2 vUv;
uniform sampler2D uSrc;
uniform vec2 uTexel;
uniform vec4 uWeights;
out vec4 fragColor;
vec2 n;  // one near-glow texel
vec3 at(float x, float y) {  // the near texel (x, y) away, the edge one beyond the edges
    return texture(uSrc, clamp(vUv + vec2(x, y) * n, 0.5 * n, 1.0 - 0.5 * n)).rgb;
}
vec3 quadrant(float sx, float sy) {  // a diagonal read of the near glow: four of its texels
    return at(sx, sy) + at(2.0 * sx, sy) + at(sx, 2.0 * sy) + at(2.0 * sx, 2.0 * sy);
}
void main() {
    n = uTexel * 2.0;
    vec3 c = at(0.0, 0.0) * uWeights.x;
    vec3 d = quadrant(1.0, 1.0) + quadrant(-1.0, 1.0) + quadrant(1.0, -1.0) +
             quadrant(-1.0, -1.0);
    vec3 a = at(1.0, 0.0) + at(2.0, 0.0) + at(-1.0, 0.0) + at(-2.0, 0.0);
    a += at(0.0, 1.0) + at(0.0, 2.0) + at(0.0, -1.0) + at(0.0, -2.0);
    vec3 f = at(3.0, 0.0) + at(-3.0, 0.0) + at(0.0, 3.0) + at(0.0, -3.0);
    c += d * (0.25 * uWeights.y) + a * (0.5 * uWeights.z) + f * uWeights.w;
    fragColor = vec4(c, 1.0);
}
)";

/// The floor of the frame-rate benchmark: meshes in a flat colour, nothing else.
inline constexpr const char* kFlatFragment = R"(#version 300 es
precision mediump float;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(uColor.rgb, 1.0);
}
)";

/// A texture copied to the screen (the scene drawn at a lower render scale).
inline constexpr const char* kCopyFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uSrc;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uSrc, vUv).rgb, 1.0);
}
)";

// --- quads (sprites, overlay, UI) -------------------------------------------------------

/// A unit quad mapped by uTransform (pixels or world) with texture coordinates.
inline constexpr const char* kQuadVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
uniform mat4 uTransform;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = uTransform * vec4(aPos, 1.0);
}
)";

/// Premultiplied texture × colour with an optional rounded-rectangle mask (in pixels).
inline constexpr const char* kQuadFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;    // straight alpha
uniform vec2 uSize;     // rect size in pixels (for the corner mask)
uniform float uRadius;  // corner radius in pixels; 0: none
uniform vec4 uUvRect;   // xy offset, zw scale into the texture
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, uUvRect.xy + vUv * uUvRect.zw);
    vec4 c = t * vec4(uColor.rgb * uColor.a, uColor.a);
    if (uRadius > 0.0) {
        vec2 p = (vUv - 0.5) * uSize;  // the unit quad's uv run along its sides
        vec2 q = abs(p) - 0.5 * uSize + vec2(uRadius);
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
        c *= clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = c;
}
)";

}  // namespace engine::shaders
