// Span functions, one per feature set: depth test and write, texture sampling (none, point,
// bilinear), texture times diffuse or texture alone, vertex fog and colour-keyed texels are
// template switches, so each combination is a loop without feature tests. Attributes are
// evaluated from the triangle's planes at the run's start and stepped in fixed point by the
// planes' slopes, kept inside their ranges; texture coordinates are corrected for perspective every 16
// pixels (stepped linearly between), which is also where the mipmap level is chosen from the
// texture's footprint (or the two levels around it, blended, for linear mipmapping). Colours
// and fog are interpolated linearly on the screen.
#include "d3d/Pipeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace platform::d3d {
namespace {

constexpr int segmentLength = 16;
constexpr int zFraction = 14;  // 16.14 fixed-point depth
constexpr int colourFraction = 16;
// The ranges attributes are clamped to keep a margin of more than a run's length in fixed-point
// units from the ends, so that stepping a whole run never leaves them by rounding.
constexpr float zLow = 1.0f / (1 << 18), zHigh = 65535.0f / 65536.0f;
constexpr float colourLow = 0.125f;
constexpr float fogLow = 1.0f / 2048;

enum TextureMode { noTexture, pointTexture, linearTexture };

float evaluate(const Triangle& t, int k, float x, float y)
{
    return t.a0[k] + t.dadx[k] * (x - t.originX) + t.dady[k] * (y - t.originY);
}

float clampTo(float v, float low, float high) { return v > low ? (v < high ? v : high) : low; }

int32_t toFixed(float v, int fraction) { return static_cast<int32_t>(v * static_cast<float>(1 << fraction)); }

// A linearly stepped attribute over a run of n pixels.
struct Stepper {
    int32_t value, step;
    void init(const Triangle& t, int k, float y, int x0, int n, float low, float high, int fraction)
    {
        float start = evaluate(t, k, static_cast<float>(x0), y);
        float a = clampTo(start, low, high);
        value = toFixed(a, fraction);
        if (n <= 1) {
            step = 0;
            return;
        }
        // The plane's own slope while the run's far end stays in range (the usual case); else
        // the slope between the clamped ends, so that no pixel leaves the range.
        float slope = t.dadx[k];
        float end = a + slope * static_cast<float>(n - 1);
        if (!(end >= low && end <= high))
            slope = (clampTo(start + slope * static_cast<float>(n - 1), low, high) - a)
                / static_cast<float>(n - 1);
        step = toFixed(slope, fraction);
    }
};

struct Rgb {
    uint32_t r, g, b;
};

Rgb unpack(uint32_t pixel, const ColourLayout& l)
{
    auto widen = [](uint32_t v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); };
    return {widen((pixel >> l.redShift) & ((1u << l.redBits) - 1), l.redBits),
        widen((pixel >> l.greenShift) & ((1u << l.greenBits) - 1), l.greenBits),
        widen((pixel >> l.blueShift) & ((1u << l.blueBits) - 1), l.blueBits)};
}

uint16_t pack(Rgb c, const ColourLayout& l)
{
    return static_cast<uint16_t>(((c.r >> (8 - l.redBits)) << l.redShift)
        | ((c.g >> (8 - l.greenBits)) << l.greenShift) | ((c.b >> (8 - l.blueBits)) << l.blueShift));
}

// Texture coordinates of one segment: 16.16 texels of the chosen level, wrapping.
struct TexelWalk {
    const PixelPlane* level;
    const PixelPlane* next;  // the level below, blended in by `blend` / 256 (0: none)
    uint32_t blend;
    uint32_t u, v;
    int32_t du, dv;
    bool magnified;
    bool powerOfTwo;
    uint32_t uMask, vMask;
};

uint32_t wrapTexel(uint32_t i, int size)
{
    return (size & (size - 1)) == 0 ? i & static_cast<uint32_t>(size - 1) : i % static_cast<uint32_t>(size);
}

// Reduces a texel coordinate to one period before it becomes fixed point.
uint32_t fixedTexel(float t, int size)
{
    if (!std::isfinite(t))
        return 0;
    float period = static_cast<float>(size);
    if (!(t >= 0 && t < period))
        t -= std::floor(t / period) * period;
    if (!(t >= 0 && t <= period))  // beyond float precision: any texel is as right as another
        t = 0;
    return static_cast<uint32_t>(static_cast<int64_t>(t * 65536.0f));
}

int32_t fixedStep(float s) { return static_cast<int32_t>(clampTo(s, -32767.0f, 32767.0f) * 65536.0f); }

// Perspective-correct texture coordinates along a run: exact at the ends of each segment.
struct Perspective {
    float q, uq, vq;  // at the current segment's start
    float dq, duq, dvq;  // per pixel along the row
    float u, v;  // exact coordinates at the segment's start

    void begin(const Triangle& t, float x, float y)
    {
        q = evaluate(t, attrQ, x, y);
        uq = evaluate(t, attrUQ, x, y);
        vq = evaluate(t, attrVQ, x, y);
        dq = t.dadx[attrQ];
        duq = t.dadx[attrUQ];
        dvq = t.dadx[attrVQ];
        float inverse = 1.0f / std::max(q, 1e-20f);
        u = uq * inverse;
        v = vq * inverse;
    }
};

// Chooses the level for a segment of n pixels (`steps` pixels to its exact end, which is the
// next segment's start while the run goes on) and sets up the walk across it.
void beginSegment(const ValidState& s, const Triangle& t, Perspective& p, int steps, TexelWalk& walk)
{
    float qb = p.q + p.dq * steps, uqb = p.uq + p.duq * steps, vqb = p.vq + p.dvq * steps;
    float inverse = 1.0f / std::max(qb, 1e-20f);
    float ub = uqb * inverse, vb = vqb * inverse;

    int level = 0;
    walk.magnified = true;
    // The footprint matters only for choosing a level or between two filters.
    if ((s.mipmaps && s.levelCount > 1) || s.linearMag != s.linearMin) {
        // Footprint of a pixel in texels of the top level: the larger of the two screen axes.
        float w0 = static_cast<float>(s.levels[0].width), h0 = static_cast<float>(s.levels[0].height);
        float qa = std::max(p.q, 1e-20f);
        float dudx = (t.dadx[attrUQ] - p.u * t.dadx[attrQ]) / qa * w0;
        float dvdx = (t.dadx[attrVQ] - p.v * t.dadx[attrQ]) / qa * h0;
        float dudy = (t.dady[attrUQ] - p.u * t.dady[attrQ]) / qa * w0;
        float dvdy = (t.dady[attrVQ] - p.v * t.dady[attrQ]) / qa * h0;
        float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
        float lod = 0.5f * std::log2(rho2);
        walk.magnified = !(lod > 0);
        if (s.mipLinear && lod > 0) {
            level = std::min(static_cast<int>(lod), s.levelCount - 1);
            if (level < s.levelCount - 1)
                walk.blend = static_cast<uint32_t>((lod - static_cast<float>(level)) * 256.0f);
        } else if (s.mipmaps && lod > 0.5f) {
            level = std::min(static_cast<int>(std::ceil(lod + 0.5f)) - 1, s.levelCount - 1);
        }
    }
    walk.level = &s.levels[level];
    walk.next = walk.blend ? &s.levels[level + 1] : nullptr;
    const int lw = walk.level->width, lh = walk.level->height;
    walk.powerOfTwo = (lw & (lw - 1)) == 0 && (lh & (lh - 1)) == 0;
    walk.uMask = static_cast<uint32_t>(lw - 1);
    walk.vMask = static_cast<uint32_t>(lh - 1);
    float w = static_cast<float>(lw), h = static_cast<float>(lh);
    walk.u = fixedTexel(p.u * w, lw);
    walk.v = fixedTexel(p.v * h, lh);
    float perStep = 1.0f / static_cast<float>(std::max(steps, 1));
    walk.du = std::isfinite(ub - p.u) ? fixedStep((ub - p.u) * w * perStep) : 0;
    walk.dv = std::isfinite(vb - p.v) ? fixedStep((vb - p.v) * h * perStep) : 0;
    p.q = qb;
    p.uq = uqb;
    p.vq = vqb;
    p.u = ub;
    p.v = vb;
}

uint16_t pointTexel(const TexelWalk& w)
{
    const PixelPlane& l = *w.level;
    if (w.powerOfTwo)
        return l.row(static_cast<int>((w.v >> 16) & w.vMask))[(w.u >> 16) & w.uMask];
    return l.row(wrapTexel(w.v >> 16, l.height))[wrapTexel(w.u >> 16, l.width)];
}

Rgb linearTexel(const TexelWalk& w, const ColourLayout& layout)
{
    const PixelPlane& l = *w.level;
    uint32_t u = w.u - 0x8000, v = w.v - 0x8000;
    uint32_t x0 = wrapTexel(u >> 16, l.width), x1 = wrapTexel((u >> 16) + 1, l.width);
    uint32_t y0 = wrapTexel(v >> 16, l.height), y1 = wrapTexel((v >> 16) + 1, l.height);
    uint32_t fu = (u >> 8) & 0xFF, fv = (v >> 8) & 0xFF;
    Rgb a = unpack(l.row(y0)[x0], layout), b = unpack(l.row(y0)[x1], layout);
    Rgb c = unpack(l.row(y1)[x0], layout), d = unpack(l.row(y1)[x1], layout);
    auto mix = [&](uint32_t p, uint32_t q, uint32_t r, uint32_t s) {
        uint32_t top = p * (256 - fu) + q * fu, bottom = r * (256 - fu) + s * fu;
        return (top * (256 - fv) + bottom * fv) >> 16;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b)};
}

// Mixes the sample of the level below (at half the coordinates) into c.
Rgb blendLevels(Rgb c, const TexelWalk& w, bool bilinear, const ColourLayout& layout)
{
    TexelWalk below = w;
    below.level = w.next;
    below.u = w.u >> 1;
    below.v = w.v >> 1;
    below.uMask = static_cast<uint32_t>(w.next->width - 1);
    below.vMask = static_cast<uint32_t>(w.next->height - 1);
    Rgb d = bilinear ? linearTexel(below, layout) : unpack(pointTexel(below), layout);
    uint32_t f = w.blend;
    return {
        (c.r * (256 - f) + d.r * f) >> 8, (c.g * (256 - f) + d.g * f) >> 8, (c.b * (256 - f) + d.b * f) >> 8};
}

template <bool ZTest, bool ZWrite, int Texture, bool Modulate, bool Fog, bool Key>
void span(const ValidState& s, const Triangle& t, int y, int xBegin, int xEnd)
{
    const float fy = static_cast<float>(y);
    uint16_t* colourRow = s.target.row(y);
    uint16_t* depthRow = (ZTest || ZWrite) ? s.depth.row(y) : nullptr;
    const int n = xEnd - xBegin;
    Stepper z{}, r{}, g{}, b{}, sr{}, sg{}, sb{}, fog{};
    if constexpr (ZTest || ZWrite)
        z.init(t, attrZ, fy, xBegin, n, zLow, zHigh, zFraction + 16);
    constexpr bool diffuse = Texture == noTexture || Modulate;
    if (diffuse || s.diffuseOnly) {
        r.init(t, attrR, fy, xBegin, n, colourLow, 255, colourFraction);
        g.init(t, attrG, fy, xBegin, n, colourLow, 255, colourFraction);
        b.init(t, attrB, fy, xBegin, n, colourLow, 255, colourFraction);
    }
    const bool specular = s.specular;
    if (specular) {
        sr.init(t, attrSR, fy, xBegin, n, colourLow, 255, colourFraction);
        sg.init(t, attrSG, fy, xBegin, n, colourLow, 255, colourFraction);
        sb.init(t, attrSB, fy, xBegin, n, colourLow, 255, colourFraction);
    }
    if constexpr (Fog)
        fog.init(t, attrFog, fy, xBegin, n, fogLow, 1, 8 + colourFraction);
    // Kept in registers across the run rather than read back after every store.
    const ColourLayout layout = s.layout, textureLayout = s.textureLayout;
    const Rgb fogColour{(s.fogColour >> 16) & 0xFF, (s.fogColour >> 8) & 0xFF, s.fogColour & 0xFF};
    // The texel goes straight to the target when nothing else changes it.
    const bool copyTexel = Texture == pointTexture && !Modulate && !Fog && !specular && !s.mipLinear
        && s.textureMatchesTarget && !s.diffuseOnly;

    Perspective perspective{};
    if constexpr (Texture != noTexture)
        perspective.begin(t, static_cast<float>(xBegin), fy);
    if constexpr (Texture == pointTexture && !Modulate && !Fog) {
        // The texture's own pixels onto the target: nothing to unpack, combine or pack.
        if (copyTexel) {
            for (int x = xBegin; x < xEnd;) {
                int segment = std::min(segmentLength, xEnd - x);
                TexelWalk walk{};
                beginSegment(s, t, perspective, xEnd - x > segmentLength ? segmentLength : segment - 1, walk);
                for (int end = x + segment; x < end; ++x) {
                    uint16_t zValue = 0;
                    if constexpr (ZTest || ZWrite)
                        zValue = static_cast<uint16_t>(static_cast<uint32_t>(z.value) >> zFraction);
                    if (!ZTest || zValue <= depthRow[x]) {
                        uint16_t texel = pointTexel(walk);
                        if (!Key || texel != s.textureKey) {
                            colourRow[x] = texel;
                            if constexpr (ZWrite)
                                depthRow[x] = zValue;
                        }
                    }
                    if constexpr (ZTest || ZWrite)
                        z.value += z.step;
                    walk.u += static_cast<uint32_t>(walk.du);
                    walk.v += static_cast<uint32_t>(walk.dv);
                }
            }
            return;
        }
    }
    for (int x = xBegin; x < xEnd;) {
        int segment = std::min(segmentLength, xEnd - x);
        TexelWalk walk{};
        if constexpr (Texture != noTexture)
            beginSegment(s, t, perspective, xEnd - x > segmentLength ? segmentLength : segment - 1, walk);
        for (int end = x + segment; x < end; ++x) {
            uint16_t zValue = 0;
            if constexpr (ZTest || ZWrite)
                zValue = static_cast<uint16_t>(static_cast<uint32_t>(z.value) >> zFraction);
            bool visible = !ZTest || zValue <= depthRow[x];
            uint16_t texel = 0;
            if constexpr (Texture != noTexture) {
                if (visible) {
                    texel = pointTexel(walk);
                    if constexpr (Key)
                        visible = texel != s.textureKey;
                }
            }
            if (visible) {
                if (copyTexel) {
                    colourRow[x] = texel;
                } else {
                    Rgb c;
                    if (s.diffuseOnly || Texture == noTexture) {
                        c = {static_cast<uint32_t>(r.value) >> colourFraction,
                            static_cast<uint32_t>(g.value) >> colourFraction,
                            static_cast<uint32_t>(b.value) >> colourFraction};
                    } else {
                        bool bilinear
                            = Texture == linearTexture && (walk.magnified ? s.linearMag : s.linearMin);
                        c = bilinear ? linearTexel(walk, textureLayout) : unpack(texel, textureLayout);
                        if (walk.blend)
                            c = blendLevels(c, walk, bilinear, textureLayout);
                        if constexpr (Modulate) {
                            c.r = (c.r * ((static_cast<uint32_t>(r.value) >> 8) + 1)) >> 16;
                            c.g = (c.g * ((static_cast<uint32_t>(g.value) >> 8) + 1)) >> 16;
                            c.b = (c.b * ((static_cast<uint32_t>(b.value) >> 8) + 1)) >> 16;
                        }
                    }
                    if (specular) {
                        c.r = std::min(255u, c.r + (static_cast<uint32_t>(sr.value) >> colourFraction));
                        c.g = std::min(255u, c.g + (static_cast<uint32_t>(sg.value) >> colourFraction));
                        c.b = std::min(255u, c.b + (static_cast<uint32_t>(sb.value) >> colourFraction));
                    }
                    if constexpr (Fog) {
                        uint32_t f = static_cast<uint32_t>(fog.value) >> colourFraction;  // 0 … 256
                        c.r = (c.r * f + fogColour.r * (256 - f) + 128) >> 8;
                        c.g = (c.g * f + fogColour.g * (256 - f) + 128) >> 8;
                        c.b = (c.b * f + fogColour.b * (256 - f) + 128) >> 8;
                    }
                    colourRow[x] = pack(c, layout);
                }
                if constexpr (ZWrite)
                    depthRow[x] = zValue;
            }
            if constexpr (ZTest || ZWrite)
                z.value += z.step;
            if (diffuse || s.diffuseOnly) {
                r.value += r.step;
                g.value += g.step;
                b.value += b.step;
            }
            if (specular) {
                sr.value += sr.step;
                sg.value += sg.step;
                sb.value += sb.step;
            }
            if constexpr (Fog)
                fog.value += fog.step;
            if constexpr (Texture != noTexture) {
                walk.u += static_cast<uint32_t>(walk.du);
                walk.v += static_cast<uint32_t>(walk.dv);
            }
        }
    }
}

// Index of a feature set in the table of span functions.
constexpr int spanIndex(bool zTest, bool zWrite, int texture, bool modulate, bool fog, bool key)
{
    return ((((zTest * 2 + zWrite) * 3 + texture) * 2 + modulate) * 2 + fog) * 2 + key;
}
constexpr int spanCount = spanIndex(true, true, linearTexture, true, true, true) + 1;

template <int I> constexpr SpanFunction spanAt()
{
    constexpr bool key = I % 2, fog = I / 2 % 2, modulate = I / 4 % 2;
    constexpr int texture = I / 8 % 3;
    constexpr bool zWrite = I / 24 % 2, zTest = I / 48 % 2;
    return &span<zTest, zWrite, texture, modulate, fog, key>;
}

template <int... I>
constexpr std::array<SpanFunction, sizeof...(I)> spanTable(std::integer_sequence<int, I...>)
{
    return {spanAt<I>()...};
}

constexpr auto spans = spanTable(std::make_integer_sequence<int, spanCount>());

}  // namespace

unsigned spanAttributes(const ValidState& s)
{
    bool depth = s.depth.bits != nullptr && (s.zTest || s.zWrite);
    bool textured = s.levelCount > 0 && !s.diffuseOnly;
    unsigned bits = 0;
    if (depth)
        bits |= 1u << attrZ;
    if (textured)
        bits |= (1u << attrQ) | (1u << attrUQ) | (1u << attrVQ);
    if (!textured || s.modulate)
        bits |= (1u << attrR) | (1u << attrG) | (1u << attrB);
    if (s.specular)
        bits |= (1u << attrSR) | (1u << attrSG) | (1u << attrSB);
    if (s.fog)
        bits |= 1u << attrFog;
    return bits;
}

SpanFunction chooseSpan(const ValidState& s)
{
    bool depth = s.depth.bits != nullptr;
    int texture = s.levelCount == 0 || s.diffuseOnly ? noTexture
        : (s.linearMag || s.linearMin)               ? linearTexture
                                                     : pointTexture;
    bool modulate = texture != noTexture && s.modulate;
    bool key = texture != noTexture && s.colourKey && s.textureKeyed;
    return spans[spanIndex(depth && s.zTest, depth && s.zWrite, texture, modulate, s.fog, key)];
}

}  // namespace platform::d3d
