/*
 * Holds the renderer's GLSL as string literals, which live for the whole program and are never
 * freed. They work in pairs: a fragment stage's inputs must match its vertex stage's outputs in
 * name and type, or linking fails. The lit and depth pairs take mesh attributes, while
 * kFullScreenVertex builds its triangle from gl_VertexID 0, 1 and 2 and feeds the sky, bright,
 * blur and final fragments. Bloom runs from kBrightFragment through kBlurFragment into uBloom of
 * kFinalFragment, which adds it to the picture. Uniforms are found by name, so renaming one here
 * means changing the code that sets it too.
 */
#pragma once
// Inside the render module: the shader sources. Each is written once for GLSL 3.30 core and GLSL ES 3.00;
// the loader puts the version line (and ES's default float precision) in front. Colours are stored and
// shown display-encoded; lighting happens in linear light with an explicit transfer each way, so nothing
// depends on an sRGB framebuffer switch (OpenGL ES has none).

namespace pr::shaders {

// The four locations are the contract with the vertex arrays: position 0, normal 1, colour 2,
// texture coordinates 3. The world position is worked out once and used twice, for the clip
// position and for vWorld, from which the fragment stage takes camera distance, view direction and
// shadow lookup. Normals have their own matrix because uModel would tilt them under uneven
// scaling: with x doubled, a slope's normal (1, 1, 0) has to become (0.5, 1, 0), not (2, 1, 0).
// vNormal may leave here at any length, since interpolation would shorten it anyway and
// kLitFragment normalises it per pixel.
inline const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec3 vWorld;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    gl_Position = uViewProj * world;
    vNormal = uNormalMat * aNormal;
    vColor = aColor;
    vUv = aUv;
    vWorld = world.xyz;
}
)";

// With uFinish.z set, vertex alpha is a code, not opacity: 1.0 gives paint, 0.5 glass, 0.0 lamp,
// which skips lighting, and opacity then comes from uColor.a alone. Detail is doubled so that
// mid-grey 0.5 changes nothing. sunShadow never divides by w, so uShadowMat must be affine and map
// into 0 to 1; points outside count as sunlit. Its bias grows from one to four times as the
// surface turns edge-on to the sun, 2.5 times at ndl 0.5. Fog mixes after toDisplay because
// uFogColor is display-encoded: from 50 to 150, distance 100 gives 0.5, or 0.3 on water.
inline const char* kLitFragment = R"(
precision highp sampler2DShadow;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec3 vWorld;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uLit;
uniform int uUseFog;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec4 uFog;
uniform vec3 uFogColor;
uniform vec3 uCameraPos;
uniform int uShadowOn;
uniform mat4 uShadowMat;
uniform sampler2DShadow uShadowMap;
uniform sampler2DShadow uShadowMoving;
uniform vec4 uShadowParams;  // texel size, depth bias, fade start, fade end
uniform int uDetailOn;
uniform sampler2D uDetail;
uniform vec2 uDetailParams;  // repeats per unit, 1 = from the world's x and z
uniform vec4 uFinish;        // specular, shininess, vertex alpha picks the finish, water
uniform float uTime;
out vec4 fragColor;

vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 toDisplay(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }

// Four filtered taps round the point: soft edges of about two texels.
float shadowTaps(sampler2DShadow map, vec2 at, float z, float t) {
    float s = texture(map, vec3(at + vec2(-0.7, -0.3) * t, z));
    s += texture(map, vec3(at + vec2(0.3, -0.7) * t, z));
    s += texture(map, vec3(at + vec2(0.7, 0.3) * t, z));
    s += texture(map, vec3(at + vec2(-0.3, 0.7) * t, z));
    return s * 0.25;
}

float sunShadow(float ndl, float distance) {
    vec4 p = uShadowMat * vec4(vWorld, 1.0);
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = uShadowParams.y * (1.0 + 3.0 * (1.0 - ndl));
    float t = uShadowParams.x;
    float z = p.z - bias;
    // The stationary casters' map, and (2) the moving casters' over the same square.
    float s = shadowTaps(uShadowMap, p.xy, z, t);
    if (uShadowOn == 2) s *= shadowTaps(uShadowMoving, p.xy, z, t);
    float fade = smoothstep(uShadowParams.z, uShadowParams.w, distance);
    return mix(s, 1.0, fade);
}

void main() {
    // From the camera, per pixel (one value less for the rasteriser to set up per triangle).
    float distance = length(vWorld - uCameraPos);
    vec4 base = uColor * vColor * texture(uTex, vUv);
    // The finish of this part: 0 paint, 1 glass, 2 lamp.
    int finish = 0;
    if (uFinish.z > 0.5) {
        finish = vColor.a < 0.25 ? 2 : (vColor.a < 0.75 ? 1 : 0);
        base.a = uColor.a;
    }
    vec3 c = base.rgb;
    if (uDetailOn == 1) {
        vec2 duv = (uDetailParams.y > 0.5 ? vWorld.xz : vUv) * uDetailParams.x;
        c *= texture(uDetail, duv).rgb * 2.0;
    }
    if (uLit == 1 && finish != 2) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 v = normalize(uCameraPos - vWorld);
        float ndl = max(dot(n, uLightDir), 0.0);
        float shade = uShadowOn != 0 ? sunShadow(ndl, distance) : 1.0;
        vec3 sunColor = toLinear(uLightColor);
        vec3 ambient = mix(toLinear(uAmbientGround), toLinear(uAmbientSky), n.y * 0.5 + 0.5);
        vec3 lit = toLinear(c) * (ambient + sunColor * (ndl * shade));
        float specular = uFinish.x, shininess = uFinish.y;
        float fresnel = pow(1.0 - max(dot(n, v), 0.0), 4.0);
        if (uFinish.w > 0.5) {
            // Water: slow crossing ripples; the sky shows at grazing angles, but never so much that the
            // water turns into the sky at the horizon; troughs darker, crests lighter, and glints of the
            // sun on the crests that drift with the ripples: the moving sheen reads even far off.
            float ripple = sin(vWorld.x * 2.3 + uTime * 1.1) * sin(vWorld.z * 1.9 - uTime * 0.8);
            ripple += 0.5 * sin((vWorld.x + vWorld.z) * 4.1 - uTime * 1.7);
            float crest = clamp(ripple / 1.5, 0.0, 1.0);
            n = normalize(n + vec3(0.16 * ripple, 0.0, 0.12 * ripple));
            lit = mix(lit, toLinear(uFogColor), 0.12 + 0.4 * fresnel) * (0.88 + 0.16 * ripple);
            lit += sunColor * (0.06 * crest + 0.45 * pow(crest, 6.0));
            specular = max(specular, 0.8);
            shininess = max(shininess, 90.0);
        }
        if (finish == 1) {
            // Glass: the sky's tint, stronger at grazing angles, and a sharp highlight.
            lit = mix(lit, toLinear(uFogColor) * 0.8, 0.35 + 0.5 * fresnel);
            specular = max(specular, 1.2);
            shininess = max(shininess, 120.0);
        }
        if (specular > 0.0) {
            vec3 h = normalize(uLightDir + v);
            lit += sunColor * (specular * pow(max(dot(n, h), 0.0), shininess) * shade * step(0.0, dot(n, uLightDir)));
        }
        c = toDisplay(lit);
    }
    if (uUseFog == 1 && uFog.z > 0.5) {
        float f = clamp((distance - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
        // Open water keeps a share of its own colour and sheen out to the horizon.
        if (uFinish.w > 0.5) f *= 0.6;
        c = mix(c, uFogColor, f);
    }
    fragColor = vec4(c, base.a);
}
)";

// Reads position from location 0, as kLitVertex does, so the same vertex arrays can serve both
// programs and the other attributes are ignored. The brackets make this two matrix-times-vector
// products; without them GLSL works from left to right and would multiply the two matrices
// together for every vertex first. uViewProj is the matrix of whichever view the depth is drawn
// from. For a map that kLitFragment samples, it has to agree with uShadowMat, apart from the step
// from the clip range of -1 to 1 to the texture range of 0 to 1, or shadows land away from their
// casters.
inline const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * (uModel * vec4(aPosition, 1.0));
}
)";

// The constant white carries no information; the useful result is the depth the rasteriser writes
// by itself. Because gl_FragDepth is not assigned and nothing is discarded, the hardware can still
// test depth before running this stage. No texture, colour or alpha is read, so a triangle fills
// its whole outline in the depth map however transparent it looks in the lit pass.
inline const char* kDepthFragment = R"(
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0);
}
)";

// A triangle over the whole viewport; passes read their picture at vUv.
inline const char* kFullScreenVertex = R"(
out vec2 vUv;
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    vNdc = p * 2.0 - 1.0;
    gl_Position = vec4(vNdc, 1.0, 1.0);
}
)";

inline const char* kSkyFragment = R"(
in vec2 vUv;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform float uClouds;
uniform float uTime;
out vec4 fragColor;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash(i), b = hash(i + vec2(1.0, 0.0)), c = hash(i + vec2(0.0, 1.0)), d = hash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
float fbm(vec2 p) {
    float s = 0.0, a = 0.5;
    for (int i = 0; i < 4; ++i) {
        s += a * noise(p);
        p = p * 2.03 + vec2(1.7, 9.2);
        a *= 0.5;
    }
    return s / 0.9375;
}

void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPos);
    float up = dir.y;
    vec3 c = mix(uHorizon, uZenith, pow(clamp(up, 0.0, 1.0), 0.55));
    c = mix(c, uHorizon * 0.92, clamp(-up * 6.0, 0.0, 1.0));  // a little haze below the horizon
    float s = max(dot(dir, uLightDir), 0.0);
    c += uLightColor * (0.28 * pow(s, 48.0) + 0.1 * pow(s, 6.0));
    if (up > 0.0 && uClouds > 0.0) {
        vec2 uv = dir.xz / (up + 0.12) * 0.9 + vec2(uTime * 0.006, uTime * 0.002);
        float n = fbm(uv);
        float cover = smoothstep(1.0 - uClouds, 1.25 - uClouds, n) * smoothstep(0.02, 0.3, up);
        vec3 cloud = mix(uHorizon * 0.78 + vec3(0.16), vec3(1.0, 0.99, 0.97), smoothstep(0.45, 0.95, n));
        c = mix(c, cloud, cover * 0.9);
    }
    float disc = smoothstep(0.99955, 0.99975, s);
    c = mix(c, vec3(1.0, 0.98, 0.9), disc);
    fragColor = vec4(c, 1.0);
}
)";

// Bright parts of the picture at a quarter of its size (a box of four taps each), for the bloom, blurred
// across on the way: the nine-tap Gaussian of kBlurFragment, spelt out at the quarter-size texels (one
// pass less than bright parts first, then their blur).
inline const char* kBrightFragment = R"(
in vec2 vUv;
in vec2 vNdc;
uniform sampler2D uTex;
uniform vec2 uTexel;  // of the source
uniform vec2 uStep;   // one quarter-size texel across
uniform float uThreshold;
out vec4 fragColor;
vec3 bright(vec2 at) {
    vec3 c = texture(uTex, at + vec2(-1.0, -1.0) * uTexel).rgb;
    c += texture(uTex, at + vec2(1.0, -1.0) * uTexel).rgb;
    c += texture(uTex, at + vec2(-1.0, 1.0) * uTexel).rgb;
    c += texture(uTex, at + vec2(1.0, 1.0) * uTexel).rgb;
    c *= 0.25;
    float l = max(c.r, max(c.g, c.b));
    return c * (max(l - uThreshold, 0.0) / max(l, 0.001));
}
void main() {
    vec3 c = bright(vUv) * 0.2270270;
    c += (bright(vUv + uStep) + bright(vUv - uStep)) * 0.1945946;
    c += (bright(vUv + 2.0 * uStep) + bright(vUv - 2.0 * uStep)) * 0.1216216;
    c += (bright(vUv + 3.0 * uStep) + bright(vUv - 3.0 * uStep)) * 0.0540541;
    c += (bright(vUv + 4.0 * uStep) + bright(vUv - 4.0 * uStep)) * 0.0162162;
    fragColor = vec4(c, 1.0);
}
)";

inline const char* kBlurFragment = R"(
in vec2 vUv;
in vec2 vNdc;
uniform sampler2D uTex;
uniform vec2 uStep;  // one texel along the blur's direction
out vec4 fragColor;
void main() {
    // Nine taps as five filtered reads (a Gaussian).
    vec3 c = texture(uTex, vUv).rgb * 0.2270;
    c += (texture(uTex, vUv + uStep * 1.3846).rgb + texture(uTex, vUv - uStep * 1.3846).rgb) * 0.3162;
    c += (texture(uTex, vUv + uStep * 3.2308).rgb + texture(uTex, vUv - uStep * 3.2308).rgb) * 0.0703;
    fragColor = vec4(c, 1.0);
}
)";

// The finished picture: edge smoothing (after FXAA's idea: blend across the edge where the local
// contrast is high), the bloom added and a gentle tone curve.
inline const char* kFinalFragment = R"(
in vec2 vUv;
in vec2 vNdc;
uniform sampler2D uTex;
uniform sampler2D uBloom;
uniform vec2 uTexel;
uniform vec4 uPost;  // smoothing on, bloom strength, tone curve on
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec3 c = texture(uTex, vUv).rgb;
    if (uPost.x > 0.5) {
        vec3 n = texture(uTex, vUv + vec2(0.0, uTexel.y)).rgb;
        vec3 s = texture(uTex, vUv - vec2(0.0, uTexel.y)).rgb;
        vec3 e = texture(uTex, vUv + vec2(uTexel.x, 0.0)).rgb;
        vec3 w = texture(uTex, vUv - vec2(uTexel.x, 0.0)).rgb;
        float lm = luma(c), ln = luma(n), ls = luma(s), le = luma(e), lw = luma(w);
        float lo = min(lm, min(min(ln, ls), min(le, lw)));
        float hi = max(lm, max(max(ln, ls), max(le, lw)));
        float range = hi - lo;
        if (range > max(0.0312, hi * 0.125)) {
            // Blur along the edge: across a horizontal edge sample left and right, and so on.
            vec2 dir = vec2(-(ln - ls), le - lw);
            float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + max(range * 0.25, 0.0078));
            dir = clamp(dir * scale, vec2(-2.0), vec2(2.0)) * uTexel;
            vec3 a = 0.5 * (texture(uTex, vUv + dir * (-1.0 / 6.0)).rgb + texture(uTex, vUv + dir * (1.0 / 6.0)).rgb);
            vec3 b = a * 0.5 + 0.25 * (texture(uTex, vUv - dir * 0.5).rgb + texture(uTex, vUv + dir * 0.5).rgb);
            float lb = luma(b);
            c = (lb < lo || lb > hi) ? a : b;
        }
    }
    if (uPost.y > 0.0) c += texture(uBloom, vUv).rgb * uPost.y;
    if (uPost.z > 0.5) {
        // A soft shoulder for the brightest parts and a touch more colour.
        c = c / (1.0 + max(c - 0.8, vec3(0.0)) * 1.2);
        float l = luma(c);
        c = clamp(mix(vec3(l), c, 1.04), 0.0, 1.0);
    }
    fragColor = vec4(c, 1.0);
}
)";

}  // namespace pr::shaders
