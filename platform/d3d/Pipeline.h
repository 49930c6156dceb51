// The software device's pipeline, as the device hands a draw to it: the state validated before
// the draw (what the states, transforms, lights, material, texture and viewport amount to), the
// vertices after transform, lighting and fog, the triangles set up for rasterisation, and the
// three stages (vertices, triangles, spans) with the scratch memory they reuse from draw to draw.
// Stands on d3d.h only; the device (Device.cpp) fills the validated state.
#pragma once

#include "platform/d3d.h"

#include <cstdint>
#include <vector>

namespace platform::d3d {

// One plane of 16-bit pixels (render target, z-buffer or texture level).
struct PixelPlane {
    uint8_t* bits = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;

    uint16_t* row(int y) const
    {
        return reinterpret_cast<uint16_t*>(bits + static_cast<ptrdiff_t>(y) * pitch);
    }
};

// Where a 16-bit colour layout keeps its channels.
struct ColourLayout {
    int redShift = 11, redBits = 5;
    int greenShift = 5, greenBits = 6;
    int blueShift = 0, blueBits = 5;
};

struct Colour3 {
    float r = 0, g = 0, b = 0;
};

// A light as the vertex stage uses it: in world space, with its cone cosines.
struct LightTerm {
    D3DLIGHTTYPE type = D3DLIGHT_DIRECTIONAL;
    Colour3 colour;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 1};  // towards the light for directional and parallel-point lights
    float range = 0;
    float attenuation[3] = {1, 0, 0};
    float cosHalfTheta = 1, cosHalfPhi = 1;
    float falloff = 0;
    bool specular = true;
};

constexpr int maxMipLevels = 16;

// Everything a draw depends on, recomputed by the device's validation when it changed.
struct ValidState {
    // Transforms: world·view·projection for positions, world for lighting.
    float worldViewProjection[16];
    float world[16];
    float worldView[16];
    float normalMatrix[9];
    float eye[3];  // the camera's position in world space
    float modelOrigin[3];

    // Lighting.
    bool lighting = true;
    Colour3 ambient;  // the ambient light state
    D3DMATERIAL material{};
    std::vector<LightTerm> lights;
    bool specular = false;

    // Fog: per vertex, linear.
    bool fog = false;
    bool rangeFog = false;
    float fogStart = 0, fogEnd = 1;
    uint32_t fogColour = 0;  // 0x00RRGGBB

    // Rasterisation.
    bool zTest = true, zWrite = true;
    bool flat = false;
    D3DCULL cull = D3DCULL_CCW;
    bool colourKey = false;

    // Texture of stage 0 (levelCount 0: untextured).
    int levelCount = 0;
    PixelPlane levels[maxMipLevels];
    bool textureKeyed = false;
    uint16_t textureKey = 0;
    bool modulate = false;  // texture × diffuse; else the texture's colour alone
    bool diffuseOnly = false;  // the stage selects the diffuse colour (texture ignored)
    bool linearMag = false, linearMin = false;
    bool mipmaps = false;  // levels below the top are chosen by footprint
    bool mipLinear = false;  // and the two nearest levels blended

    // Viewport: the pixel rectangle after cutting to the target, and the clip volume mapping.
    int scissor[4] = {0, 0, 0, 0};  // left, top, right, bottom (exclusive)
    float viewScale[3] = {1, 1, 1}, viewOffset[3] = {0, 0, 0};
    float clipX = -1, clipY = 1, clipWidth = 2, clipHeight = 2;

    // Targets.
    PixelPlane target;
    PixelPlane depth;  // bits null: no z-buffer
    ColourLayout layout;
    ColourLayout textureLayout;
    bool textureMatchesTarget = true;

    // The attributes the chosen span reads (bits of Attribute).
    unsigned attributes = ~0u;
};

// A vertex after the vertex stage: clip-space position (or screen position for transformed
// vertices), colours 0 … 255 and the fog factor 0 … 1 (1: no fog).
struct ShadedVertex {
    float x, y, z, w;
    float r, g, b;
    float sr, sg, sb;
    float fog;
    float u, v;
};

// A triangle ready for the span stage: its corners sorted from the top, and plane equations
// a(x, y) = a0 + dadx·(x − x0) + dady·(y − y0) for each attribute.
enum Attribute {
    attrZ,
    attrQ,
    attrUQ,
    attrVQ,
    attrR,
    attrG,
    attrB,
    attrSR,
    attrSG,
    attrSB,
    attrFog,
    attrCount
};

struct Triangle {
    double x[3], y[3];  // sorted by y
    // x per row of the edges 0–2, 0–1 and 1–2. Two triangles sharing an edge compute its slope
    // from the same corners in the same order, so no pixel is drawn twice or lost between them.
    double slope[3];
    bool longEdgeLeft;  // the edge from corner 0 to corner 2 is on the left
    int rowBegin, rowEnd;
    float a0[attrCount], dadx[attrCount], dady[attrCount];
    float originX, originY;
};

// A corner on the screen: pixel position and the attributes the planes are made of.
struct ScreenVertex {
    double x, y;
    float a[attrCount];
};

// A draw as the device hands it over.
constexpr int bandShift = 3;  // 8 rows per band

struct DrawCall {
    D3DPRIMITIVETYPE type;
    DWORD format;  // D3DFVF_VERTEX or D3DFVF_TLVERTEX
    const uint8_t* vertices;
    DWORD vertexCount;
    const WORD* indices;
    DWORD indexCount;
};

// The span function chosen for a feature set.
using SpanFunction = void (*)(const ValidState& state, const Triangle& t, int y, int xBegin, int xEnd);
SpanFunction chooseSpan(const ValidState& state);
// The attributes that span reads (bits of Attribute).
unsigned spanAttributes(const ValidState& state);

// The pipeline of one device: its scratch memory lives as long as the device.
class Pipeline {
public:
    void draw(const ValidState& state, const DrawCall& call);

private:
    // The triangles of a contiguous range of the draw, and for each band of rows the ones that
    // reach into it, in draw order.
    struct Chunk {
        std::vector<Triangle> triangles;
        std::vector<std::vector<uint32_t>> bands;
    };
    void shadeVertices(const ValidState& state, const DrawCall& call, uint32_t begin, uint32_t end);
    void setupTriangles(
        const ValidState& state, const DrawCall& call, Chunk& chunk, uint32_t first, uint32_t last);
    void rasteriseBand(const ValidState& state, int band);

    std::vector<ShadedVertex> shadedVertices;
    // Per vertex: the clip planes it is outside of (bits 0–6) and whether it lies inside them
    // all and is on the screen already (bit 7), as screenVertices holds it.
    std::vector<uint8_t> outcodes;
    std::vector<ScreenVertex> screenVertices;
    std::vector<Chunk> chunks;
    int chunkCount = 0;
    int bandCount = 0;
    SpanFunction chosenSpan = nullptr;
};

// Number of triangles a primitive of `indexCount` indices has.
uint32_t triangleCount(D3DPRIMITIVETYPE type, DWORD indexCount);

}  // namespace platform::d3d
