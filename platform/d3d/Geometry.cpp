// The pipeline's first two stages and its driver. The vertex stage transforms, lights and fogs
// untransformed vertices (or takes transformed ones as they are); the triangle stage assembles
// triangles from the indices, drops those with a bad index or a non-finite corner, clips against
// the near and far planes and a guard band around the viewport, projects, culls and sets up plane
// equations; the span stage (Raster.cpp) fills them band by band. Each stage splits its work
// over the render threads; scratch memory is kept from draw to draw.
#include "d3d/Pipeline.h"
#include "d3d/Workers.h"

#include <algorithm>
#include <cmath>

namespace platform::d3d {
namespace {

// Turns one draw call into lists of triangles per screen band, ready to fill. Pipeline::draw runs
// its passes in a fixed order, each needing the one before to have finished: shadeVertices fills
// shadedVertices, outcodes and screenVertices, one slot per vertex; setupTriangles reads those and
// fills one chunk per part; rasteriseBand then works on the bands. Parts write to separate slots
// or chunks, so the code here takes no locks. The outcode steers each triangle: drop it, use
// corners already projected, or clip and project anew.
constexpr float guardBand = 1.0f;  // viewport widths beyond each side before x and y are clipped
// Bounds the reciprocal taken in toScreen: at this w it is 1e6. The clip plane built on it also
// removes whatever lies at or behind the eye.
constexpr float minimumW = 1e-6f;
constexpr float largestScreenCoordinate = 1e6f;

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Multiplies a row vector by the matrix, so the translation sits in m[12] to m[14] and is scaled
// by w.
void transformRow(const float* p, float w, const float* m, float* out)
{
    for (int c = 0; c < 4; ++c)
        out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + w * m[12 + c];
}

float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN becomes 0

float fogFactor(const ValidState& s, float distance)
{
    // Equal start and end would divide by zero below, so fog becomes a hard step at that distance.
    if (s.fogEnd == s.fogStart)
        return distance < s.fogStart ? 1.0f : 0.0f;
    // 1 is clear and 0 is full fog: with start 10 and end 50, a distance of 20 gives (50 - 20) /
    // 40 = 0.75.
    return clamp01((s.fogEnd - distance) / (s.fogEnd - s.fogStart));
}

// Works in world space: position, eye and lights must share it, and the normal should have unit
// length. The light reaching the vertex is summed first and the material applied once at the end,
// so a partial sum may exceed 1 and only the final colour is clamped.
void light(const ValidState& s, const float* position, const float* normal, ShadedVertex& out)
{
    const D3DMATERIAL& m = s.material;
    Colour3 diffuse, specular;
    float toEye[3] = {0, 0, 0};
    if (s.specular) {
        for (int i = 0; i < 3; ++i)
            toEye[i] = s.eye[i] - position[i];
        float length = std::sqrt(dot3(toEye, toEye));
        // A vertex exactly at the eye keeps a zero vector instead of dividing by zero.
        if (length > 0)
            for (float& c : toEye)
                c /= length;
    }
    for (const LightTerm& l : s.lights) {
        float toLight[3];
        float strength = 1.0f;
        // For these types the stored direction points towards the light, and neither range nor
        // attenuation applies. A spot's direction points away from the light, hence the minus sign
        // in rho.
        if (l.type == D3DLIGHT_DIRECTIONAL || l.type == D3DLIGHT_PARALLELPOINT) {
            std::copy(l.direction, l.direction + 3, toLight);
        } else {
            for (int i = 0; i < 3; ++i)
                toLight[i] = l.position[i] - position[i];
            float distance = std::sqrt(dot3(toLight, toLight));
            // Negated so that a NaN distance skips the light as well.
            if (!(distance <= l.range))
                continue;
            if (distance > 0)
                for (float& c : toLight)
                    c /= distance;
            float denominator
                = l.attenuation[0] + l.attenuation[1] * distance + l.attenuation[2] * distance * distance;
            // Attenuation terms 1, 0.5 and 0 at distance 2 give a denominator of 2 and half
            // strength. A denominator near or below zero leaves the strength at 1.
            if (denominator > 1e-20f)
                strength = 1.0f / denominator;
            if (l.type == D3DLIGHT_SPOT) {
                float rho = -dot3(toLight, l.direction);
                if (rho <= l.cosHalfPhi)
                    continue;
                // Between the cones the light fades: with an outer cosine of 0.5, an inner one of
                // 0.9, rho 0.7 and falloff 1, the factor is 0.2 / 0.4 = 0.5. The divisor is
                // positive here, since rho is above the outer cosine and not above the inner one.
                if (rho <= l.cosHalfTheta && l.falloff != 0.0f)
                    strength *= std::pow((rho - l.cosHalfPhi) / (l.cosHalfTheta - l.cosHalfPhi), l.falloff);
            }
        }
        float nDotL = dot3(normal, toLight);
        // A surface turned away from the light gets no highlight from it either.
        if (!(nDotL > 0))
            continue;
        diffuse.r += l.colour.r * nDotL * strength;
        diffuse.g += l.colour.g * nDotL * strength;
        diffuse.b += l.colour.b * nDotL * strength;
        if (s.specular && l.specular && m.power > 0) {
            float half[3] = {toLight[0] + toEye[0], toLight[1] + toEye[1], toLight[2] + toEye[2]};
            float length = std::sqrt(dot3(half, half));
            // The half vector is not normalised first; its length is divided out of the dot
            // product. Light and eye in exactly opposite directions give length 0 and no
            // highlight.
            float nDotH = length > 0 ? dot3(normal, half) / length : 0;
            if (nDotH > 0) {
                float highlight = std::pow(nDotH, m.power) * strength;
                specular.r += l.colour.r * highlight;
                specular.g += l.colour.g * highlight;
                specular.b += l.colour.b * highlight;
            }
        }
    }
    // Scaled to 0 to 255, the same range shadeTransformed unpacks, so later stages treat both
    // kinds of vertex alike.
    out.r = 255.0f * clamp01(m.emissive.r + m.ambient.r * s.ambient.r + m.diffuse.r * diffuse.r);
    out.g = 255.0f * clamp01(m.emissive.g + m.ambient.g * s.ambient.g + m.diffuse.g * diffuse.g);
    out.b = 255.0f * clamp01(m.emissive.b + m.ambient.b * s.ambient.b + m.diffuse.b * diffuse.b);
    out.sr = 255.0f * clamp01(m.specular.r * specular.r);
    out.sg = 255.0f * clamp01(m.specular.g * specular.g);
    out.sb = 255.0f * clamp01(m.specular.b * specular.b);
}

void shadeUntransformed(const ValidState& s, const D3DVERTEX& in, ShadedVertex& out)
{
    const float p[3] = {in.x, in.y, in.z};
    float clip[4];
    transformRow(p, 1.0f, s.worldViewProjection, clip);
    // The position stays in clip space, undivided, because clipping has to come before the
    // division by w.
    out.x = clip[0];
    out.y = clip[1];
    out.z = clip[2];
    out.w = clip[3];
    out.u = in.tu;
    out.v = in.tv;
    float world[4];
    transformRow(p, 1.0f, s.world, world);
    const float n[3] = {in.nx, in.ny, in.nz};
    float normal[3];
    for (int c = 0; c < 3; ++c)
        normal[c] = n[0] * s.normalMatrix[c] + n[1] * s.normalMatrix[3 + c] + n[2] * s.normalMatrix[6 + c];
    // The matrix may change the normal's length, which would scale the lighting. A zero normal
    // stays zero and so receives no light beyond emissive and ambient.
    float length = std::sqrt(dot3(normal, normal));
    if (length > 0)
        for (float& c : normal)
            c /= length;
    if (s.lighting) {
        light(s, world, normal, out);
    } else {
        out.r = out.g = out.b = 255.0f;
        out.sr = out.sg = out.sb = 0.0f;
    }
    out.fog = 1.0f;
    if (s.fog) {
        float view[4];
        transformRow(p, 1.0f, s.worldView, view);
        // Range fog uses the true distance from the eye; otherwise the view-space depth alone
        // serves.
        float distance = s.rangeFog ? std::sqrt(dot3(view, view)) : view[2];
        out.fog = fogFactor(s, distance);
    }
}

void shadeTransformed(const ValidState& s, const D3DTLVERTEX& in, ShadedVertex& out)
{
    out.x = in.sx;
    out.y = in.sy;
    out.z = in.sz;
    // Here w holds the reciprocal of w, unlike in shadeUntransformed, which is why toScreen must
    // be told which kind of vertex it gets.
    out.w = in.rhw;
    out.r = static_cast<float>((in.color >> 16) & 0xFF);
    out.g = static_cast<float>((in.color >> 8) & 0xFF);
    out.b = static_cast<float>(in.color & 0xFF);
    out.sr = static_cast<float>((in.specular >> 16) & 0xFF);
    out.sg = static_cast<float>((in.specular >> 8) & 0xFF);
    out.sb = static_cast<float>(in.specular & 0xFF);
    // The top byte of the specular colour carries the fog factor: 0x80 becomes 128 / 255, about
    // 0.5.
    out.fog = s.fog ? static_cast<float>(in.specular >> 24) / 255.0f : 1.0f;
    out.u = in.tu;
    out.v = in.tv;
}

// Clip-space position and attributes as one array, so clipping interpolates them alike.
constexpr int vertexFloats = sizeof(ShadedVertex) / sizeof(float);
// clipPolygon walks a vertex as an array of floats starting at x, so x must come first and each
// field must be a float. A new field changes this count.
static_assert(vertexFloats == 13);

// A convex polygon being clipped. Each of the seven planes adds at most one corner, so a triangle
// grows to 10 at most and fits; check this size, and that of the screen array in setupTriangles,
// when adding planes.
struct Polygon {
    int count = 0;
    ShadedVertex v[12];
};

// Distance of a vertex inside clip plane `plane` (negative: outside).
float planeDistance(const ValidState& s, const ShadedVertex& v, int plane)
{
    // Each distance is linear in the clip-space position, which lets clipPolygon interpolate it.
    // The guard band widens the sides: with clipX -1 and clipWidth 2, the left plane lies at x =
    // -3w and the right at x = 3w. Triangles that stick out less than that skip clipping and are
    // left to the scissor.
    switch (plane) {
    case 0:
        return v.z;  // near
    case 1:
        return v.w - v.z;  // far
    case 2:
        return v.w - minimumW;  // in front of the eye
    case 3:
        return v.x - (s.clipX - guardBand * s.clipWidth) * v.w;  // left
    case 4:
        return (s.clipX + (1 + guardBand) * s.clipWidth) * v.w - v.x;  // right
    case 5:
        return (s.clipY + guardBand * s.clipHeight) * v.w - v.y;  // top
    default:
        return v.y - (s.clipY - (1 + guardBand) * s.clipHeight) * v.w;  // bottom
    }
}
constexpr int planeCount = 7;

// Bit p means outside plane p, so 0 is fully inside, and a bit shared by three corners means their
// whole triangle lies outside that plane.
int outcode(const ValidState& s, const ShadedVertex& v)
{
    int code = 0;
    for (int p = 0; p < planeCount; ++p)
        if (!(planeDistance(s, v, p) >= 0))  // NaN is outside every plane
            code |= 1 << p;
    return code;
}

// Cuts by one plane after another, each pass reading the result of the last. The planes argument
// is the union of the corners' outcodes; a plane with no corner outside it cannot cut and is
// skipped. Fewer than three corners at the end means nothing is left.
void clipPolygon(const ValidState& s, Polygon& poly, int planes)
{
    Polygon out;
    for (int p = 0; p < planeCount && poly.count >= 3; ++p) {
        if (!(planes & (1 << p)))
            continue;
        out.count = 0;
        for (int i = 0; i < poly.count; ++i) {
            const ShadedVertex& a = poly.v[i];
            const ShadedVertex& b = poly.v[(i + 1) % poly.count];
            float da = planeDistance(s, a, p), db = planeDistance(s, b, p);
            if (da >= 0)
                out.v[out.count++] = a;
            if ((da >= 0) != (db >= 0)) {
                // Just one of the two distances is at or above zero, so the divisor is not zero.
                // With da 3 and db -1, t is 0.75 and the new corner lies three quarters of the way
                // from a to b.
                float t = da / (da - db);
                const float* fa = &a.x;
                const float* fb = &b.x;
                float* fo = &out.v[out.count].x;
                for (int k = 0; k < vertexFloats; ++k)
                    fo[k] = fa[k] + t * (fb[k] - fa[k]);
                ++out.count;
            }
        }
        poly = out;
    }
}

void toScreen(const ValidState& s, const ShadedVertex& v, bool transformed, ScreenVertex& out)
{
    float q;
    if (transformed) {
        out.x = v.x;
        out.y = v.y;
        out.a[attrZ] = clamp01(v.z);
        q = v.w;
    } else {
        q = 1.0f / v.w;
        // Computed in double because setup takes differences and products of these coordinates.
        out.x = s.viewOffset[0] + static_cast<double>(v.x) * q * s.viewScale[0];
        out.y = s.viewOffset[1] + static_cast<double>(v.y) * q * s.viewScale[1];
        out.a[attrZ] = clamp01(s.viewOffset[2] + v.z * q * s.viewScale[2]);
    }
    out.a[attrQ] = q;
    // u/w, v/w and 1/w vary linearly across the screen while u and v do not, so the texture
    // coordinates are stored multiplied by q. Colours and fog are stored as they are and
    // interpolate linearly on the screen.
    out.a[attrUQ] = v.u * q;
    out.a[attrVQ] = v.v * q;
    out.a[attrR] = v.r;
    out.a[attrG] = v.g;
    out.a[attrB] = v.b;
    out.a[attrSR] = v.sr;
    out.a[attrSG] = v.sg;
    out.a[attrSB] = v.sb;
    out.a[attrFog] = v.fog;
}

bool finite(const ScreenVertex& v)
{
    // The comparison is negated so that NaN fails too.
    if (!(std::fabs(v.x) <= largestScreenCoordinate && std::fabs(v.y) <= largestScreenCoordinate))
        return false;
    for (float a : v.a)
        if (!std::isfinite(a))
            return false;
    return true;
}

// Projects a vertex; false when it is no usable corner (not finite, far off, or behind the eye).
bool project(const ValidState& s, const ShadedVertex& v, bool transformed, ScreenVertex& out)
{
    toScreen(s, v, transformed, out);
    return finite(out) && out.a[attrQ] > 0;
}

// Says that the vertex's screenVertices slot holds a usable corner. It takes bit 7, above plane
// bits 0 to 6, which the assertion protects. An outcode of plain 0 therefore marks a vertex that
// failed to project.
constexpr uint8_t onScreen = 0x80;
static_assert(planeCount < 8);

// Sets up one screen triangle; false when it covers no pixel row of the scissor or is culled.
bool setup(const ValidState& s, const ScreenVertex* corners[3], const ShadedVertex& provoking, Triangle& t)
{
    const ScreenVertex& a = *corners[0];
    const ScreenVertex& b = *corners[1];
    const ScreenVertex& c = *corners[2];
    // Twice the signed area: (0,0), (10,0), (0,10) gives 100. Corners in one line give 0 and must
    // leave here, as the plane equations divide by it.
    double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (!(area != 0))
        return false;
    // On the screen (y down) a positive area is a clockwise turn.
    if ((s.cull == D3DCULL_CCW && area < 0) || (s.cull == D3DCULL_CW && area > 0))
        return false;

    // After sorting by y, the edge from 0 to 2 spans all the rows, and the edges 0 to 1 and 1 to 2
    // together form the other side.
    const ScreenVertex* sorted[3] = {&a, &b, &c};
    std::sort(sorted, sorted + 3, [](const ScreenVertex* p, const ScreenVertex* q) {
        return p->y < q->y || (p->y == q->y && p->x < q->x);
    });
    for (int i = 0; i < 3; ++i) {
        t.x[i] = sorted[i]->x;
        t.y[i] = sorted[i]->y;
    }
    // Row r is covered when the top y <= r < the bottom y: from 10.2 to 13.0 these are rows 11 and
    // 12. Leaving out the lower end stops triangles stacked on a shared edge from both drawing its
    // row.
    double top = std::max(std::ceil(t.y[0]), static_cast<double>(s.scissor[1]));
    double bottom = std::min(std::ceil(t.y[2]), static_cast<double>(s.scissor[3]));
    if (!(top < bottom))
        return false;
    double left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
    if (right < s.scissor[0] || left >= s.scissor[2])
        return false;
    t.rowBegin = static_cast<int>(top);
    t.rowEnd = static_cast<int>(bottom);
    // Change of x per row; a horizontal edge crosses no rows and gets 0 instead of a division by
    // zero.
    auto slope = [&](int a, int b) { return t.y[b] > t.y[a] ? (t.x[b] - t.x[a]) / (t.y[b] - t.y[a]) : 0.0; };
    t.slope[0] = slope(0, 2);
    t.slope[1] = slope(0, 1);
    t.slope[2] = slope(1, 2);
    // The long edge (0 to 2) is on the left when corner 1 lies to its right.
    double side = (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]) - (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]);
    // With corners (0,0), (10,5) and (0,10), side is 0 * 5 - 10 * 10 = -100, so the long edge is
    // on the left.
    t.longEdgeLeft = side < 0;

    t.originX = static_cast<float>(a.x);
    t.originY = static_cast<float>(a.y);
    const double x1 = b.x - a.x, y1 = b.y - a.y, x2 = c.x - a.x, y2 = c.y - a.y;
    const double inverseArea = 1.0 / area;
    for (int k = 0; k < attrCount; ++k) {
        if (!(s.attributes & (1u << k)))
            continue;
        // Solves for the plane through the three corner values, relative to corner a. Corners
        // (0,0), (10,0), (0,10) with values 0, 100, 50 give 10 per pixel in x and 5 per row in y.
        double d1 = b.a[k] - a.a[k], d2 = c.a[k] - a.a[k];
        t.a0[k] = a.a[k];
        t.dadx[k] = static_cast<float>((d1 * y2 - d2 * y1) * inverseArea);
        t.dady[k] = static_cast<float>((d2 * x1 - d1 * x2) * inverseArea);
    }
    // Flat shading replaces the interpolated colours with constant ones. They come from the
    // original vertex, so the pieces of a clipped triangle keep one colour.
    if (s.flat) {
        const float flat[6]
            = {provoking.r, provoking.g, provoking.b, provoking.sr, provoking.sg, provoking.sb};
        for (int k = 0; k < 6; ++k) {
            t.a0[attrR + k] = flat[k];
            t.dadx[attrR + k] = t.dady[attrR + k] = 0;
        }
    }
    return true;
}

// The three corners of triangle i of a primitive.
void cornersOf(D3DPRIMITIVETYPE type, const WORD* indices, uint32_t i, uint32_t out[3])
{
    switch (type) {
    case D3DPT_TRIANGLESTRIP:
        // Odd triangles swap their first two corners, as a strip's turn alternates: indices 0 1 2
        // 3 give 0 1 2 and then 2 1 3, which keeps culling consistent.
        if (i & 1) {
            out[0] = indices[i + 1];
            out[1] = indices[i];
        } else {
            out[0] = indices[i];
            out[1] = indices[i + 1];
        }
        out[2] = indices[i + 2];
        return;
    case D3DPT_TRIANGLEFAN:
        out[0] = indices[0];
        out[1] = indices[i + 1];
        out[2] = indices[i + 2];
        return;
    default:
        out[0] = indices[3 * i];
        out[1] = indices[3 * i + 1];
        out[2] = indices[3 * i + 2];
        return;
    }
}

// Arguments shared by the parts of a pass. draw keeps one on its stack and changes it between
// passes, so a pass must be over before the next is prepared.
struct Job {
    Pipeline* pipeline;
    const ValidState* state;
    const DrawCall* call;
    uint32_t total;
    int parts;
};

}  // namespace

uint32_t triangleCount(D3DPRIMITIVETYPE type, DWORD indexCount)
{
    switch (type) {
    case D3DPT_TRIANGLELIST:
        return indexCount / 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        // Five indices make three triangles. The test keeps the unsigned subtraction from wrapping
        // for fewer than two.
        return indexCount >= 3 ? indexCount - 2 : 0;
    default:
        return 0;
    }
}

void Pipeline::shadeVertices(const ValidState& state, const DrawCall& call, uint32_t begin, uint32_t end)
{
    // Any other format is read as D3DTLVERTEX, so the caller must admit only these two.
    if (call.format == D3DFVF_VERTEX) {
        const auto* in = reinterpret_cast<const D3DVERTEX*>(call.vertices);
        for (uint32_t i = begin; i < end; ++i) {
            shadeUntransformed(state, in[i], shadedVertices[i]);
            outcodes[i] = static_cast<uint8_t>(outcode(state, shadedVertices[i]));
            // A vertex inside every plane is projected once here, not once per triangle.
            if (outcodes[i] == 0)
                outcodes[i] = project(state, shadedVertices[i], false, screenVertices[i]) ? onScreen : 0;
        }
    } else {
        const auto* in = reinterpret_cast<const D3DTLVERTEX*>(call.vertices);
        for (uint32_t i = begin; i < end; ++i) {
            shadeTransformed(state, in[i], shadedVertices[i]);
            outcodes[i] = project(state, shadedVertices[i], true, screenVertices[i]) ? onScreen : 0;
        }
    }
}

void Pipeline::setupTriangles(
    const ValidState& state, const DrawCall& call, Chunk& chunk, uint32_t first, uint32_t last)
{
    chunk.triangles.clear();
    // The band lists only grow in number. Those beyond bandCount may hold entries from a taller
    // draw, but no triangle here reaches them, and a draw that does clears them first.
    if (static_cast<int>(chunk.bands.size()) < bandCount)
        chunk.bands.resize(bandCount);
    for (int band = 0; band < bandCount; ++band)
        chunk.bands[band].clear();
    bool transformed = call.format == D3DFVF_TLVERTEX;
    for (uint32_t i = first; i < last; ++i) {
        uint32_t index[3];
        cornersOf(call.type, call.indices, i, index);
        // Has to come before the outcodes are read, since these indices address the per-vertex
        // arrays.
        if (index[0] >= call.vertexCount || index[1] >= call.vertexCount || index[2] >= call.vertexCount)
            continue;
        auto emit = [&](const ScreenVertex* corners[3]) {
            chunk.triangles.emplace_back();
            Triangle& t = chunk.triangles.back();
            if (!setup(state, corners, shadedVertices[index[0]], t)) {
                chunk.triangles.pop_back();
                return;
            }
            // Bands store positions within this chunk rather than pointers, because the triangle
            // vector may move as it grows. Numbers are added in rising order, so each list keeps
            // the draw order.
            uint32_t number = static_cast<uint32_t>(chunk.triangles.size() - 1);
            for (int b = t.rowBegin >> bandShift; b <= (t.rowEnd - 1) >> bandShift; ++b)
                chunk.bands[b].push_back(number);
        };
        int a = outcodes[index[0]], b = outcodes[index[1]], c = outcodes[index[2]];
        // No corner is outside a plane, or the vertices came transformed and are not clipped at
        // all. Then all three must carry onScreen, or the triangle is dropped.
        if (transformed || ((a | b | c) & ~onScreen) == 0) {
            if (a & b & c & onScreen) {
                const ScreenVertex* corners[3]
                    = {&screenVertices[index[0]], &screenVertices[index[1]], &screenVertices[index[2]]};
                emit(corners);
            }
            continue;
        }
        // A bit common to all three corners puts the triangle wholly outside one plane, so
        // clipping is spared.
        if (a & b & c)
            continue;
        Polygon poly;
        poly.count = 3;
        for (int k = 0; k < 3; ++k)
            poly.v[k] = shadedVertices[index[k]];
        clipPolygon(state, poly, (a | b | c) & ~onScreen);
        if (poly.count < 3)
            continue;
        ScreenVertex screen[12];
        bool usable = true;
        for (int k = 0; k < poly.count && usable; ++k)
            usable = project(state, poly.v[k], false, screen[k]);
        if (!usable)
            continue;
        // The clipped polygon is convex, so a fan from its first corner covers it: five corners
        // give 0 1 2, 0 2 3 and 0 3 4.
        for (int k = 1; k + 1 < poly.count; ++k) {
            const ScreenVertex* corners[3] = {&screen[0], &screen[k], &screen[k + 1]};
            emit(corners);
        }
    }
}

void Pipeline::draw(const ValidState& state, const DrawCall& call)
{
    uint32_t triangles = triangleCount(call.type, call.indexCount);
    if (triangles == 0 || call.vertexCount == 0 || state.scissor[0] >= state.scissor[2]
        || state.scissor[1] >= state.scissor[3])
        return;
    chosenSpan = chooseSpan(state);
    // Rounded up, so a last partial band counts: with a bandShift of 5, 100 rows would need (100 +
    // 31) >> 5 = 4 bands.
    bandCount = (state.scissor[3] + (1 << bandShift) - 1) >> bandShift;
    int threads = renderThreads();
    // The three arrays grow together and never shrink, so checking the size of one is enough.
    if (shadedVertices.size() < call.vertexCount) {
        shadedVertices.resize(call.vertexCount);
        outcodes.resize(call.vertexCount);
        screenVertices.resize(call.vertexCount);
    }

    // Small draws stay on the caller: waking the pool costs more than they do.
    constexpr uint32_t verticesPerPart = 512, trianglesPerPart = 512;
    Job job{this, &state, &call, 0, 1};
    int vertexParts = std::clamp(static_cast<int>(call.vertexCount / verticesPerPart), 1, threads * 2);
    job.total = call.vertexCount;
    job.parts = vertexParts;
    runParallel(
        vertexParts,
        [](void* context, int part) {
            auto& j = *static_cast<Job*>(context);
            // Multiplying in 64 bits avoids overflow. Neighbouring parts meet without gap or
            // overlap: 10 items in 3 parts give 0 to 3, 3 to 6 and 6 to 10, ends excluded.
            uint32_t begin = static_cast<uint64_t>(j.total) * part / j.parts;
            uint32_t end = static_cast<uint64_t>(j.total) * (part + 1) / j.parts;
            j.pipeline->shadeVertices(*j.state, *j.call, begin, end);
        },
        &job);

    chunkCount = std::clamp(static_cast<int>(triangles / trianglesPerPart), 1, threads * 4);
    // Chunks are sized before the pass starts, as the parts hold references into this vector while
    // they run.
    if (static_cast<int>(chunks.size()) < chunkCount)
        chunks.resize(chunkCount);
    job.total = triangles;
    job.parts = chunkCount;
    runParallel(
        chunkCount,
        [](void* context, int part) {
            auto& j = *static_cast<Job*>(context);
            uint32_t first = static_cast<uint64_t>(j.total) * part / j.parts;
            uint32_t last = static_cast<uint64_t>(j.total) * (part + 1) / j.parts;
            j.pipeline->setupTriangles(*j.state, *j.call, j.pipeline->chunks[part], first, last);
        },
        &job);

    // The bands the draw reaches, each on one thread; a small draw stays on the caller.
    int firstBand = bandCount, lastBand = -1;
    uint64_t rows = 0;
    for (int c = 0; c < chunkCount; ++c)
        for (const Triangle& t : chunks[c].triangles) {
            rows += t.rowEnd - t.rowBegin;
            firstBand = std::min(firstBand, t.rowBegin >> bandShift);
            lastBand = std::max(lastBand, (t.rowEnd - 1) >> bandShift);
        }
    // Each triangle was culled, clipped away or off the scissor, so no band is reached.
    if (lastBand < firstBand)
        return;
    if (rows < 64) {
        for (int band = firstBand; band <= lastBand; ++band)
            rasteriseBand(state, band);
        return;
    }
    // In this pass parts carries the first band rather than a count: item 0 is firstBand, item 1
    // the band after it.
    job.parts = firstBand;
    runParallel(
        lastBand - firstBand + 1,
        [](void* context, int item) {
            auto& j = *static_cast<Job*>(context);
            j.pipeline->rasteriseBand(*j.state, j.parts + item);
        },
        &job);
}

}  // namespace platform::d3d
