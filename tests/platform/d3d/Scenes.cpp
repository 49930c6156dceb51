// The peer scenes: a lit sphere, a fogged textured floor and a keyed sprite.
#include "Scenes.h"

#include <cmath>

// Builds the pictures' input as plain data: nothing here touches a device, so both renderers start
// from the same numbers. The sphere and the floor are generated as grids of untransformed vertices
// with their matrices, while the sprite is given directly in screen coordinates and needs none.
// Small helpers supply the matrices, lights and vertices, and the floor's texture is halved
// repeatedly into a full mipmap chain. Index order matters throughout, because culling stays on
// for the sphere and the floor.
D3DMATRIX identityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

D3DMATRIX translation(float x, float y, float z)
{
    // Vectors are rows multiplied from the left, so the offset sits in the fourth row.
    D3DMATRIX m = identityMatrix();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// Gives w = z and depth q × (z − n), which after the division is 0 at the near plane and 1 at the
// far one. The picture's edges lie at x = ± z / 2 and y = ± 3z / 8, a 4:3 shape that matches the
// scene's 160 × 120.
D3DMATRIX cameraProjection()
{
    const float n = 1.0f, f = 150000.0f, q = f / (f - n);
    D3DMATRIX m{};
    m._11 = 2 * n;
    m._22 = 8.0f / 3.0f * n;
    m._33 = q;
    m._34 = 1;
    m._43 = -q * n;
    return m;
}

namespace {

D3DCOLORVALUE colour(float r, float g, float b) { return {{r}, {g}, {b}, {1}}; }

void addVertex(Scene& s, float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    D3DVERTEX d{};
    d.x = x;
    d.y = y;
    d.z = z;
    d.nx = nx;
    d.ny = ny;
    d.nz = nz;
    d.tu = u;
    d.tv = v;
    s.vertices.push_back(d);
}

// Averages each 2 × 2 block into one pixel, with w as the row length of the larger level. The
// channels are summed apart, so that no carry runs from one into the next, and the division rounds
// down: greens 50, 50, 49, 49 give 49. Both sizes must be at least 2, or the result is empty.
std::vector<uint16_t> halve(const std::vector<uint16_t>& level, int w, int h)
{
    std::vector<uint16_t> out(static_cast<size_t>(w / 2) * (h / 2));
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            uint32_t r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                // k / 2 picks the row and k % 2 the column within the block.
                uint16_t p = level[(2 * y + k / 2) * w + 2 * x + k % 2];
                r += p >> 11;
                g += (p >> 5) & 63;
                b += p & 31;
            }
            out[y * (w / 2) + x] = static_cast<uint16_t>(((r / 4) << 11) | ((g / 4) << 5) | (b / 4));
        }
    return out;
}

}  // namespace

// Fills in what all kinds share, then what the kind needs. The values are placed for the sphere at
// (0, 0, 4).
D3DLIGHT2 lightOf(D3DLIGHTTYPE type)
{
    D3DLIGHT2 l{};
    l.dwSize = sizeof l;
    l.dltType = type;
    l.dcvColor = colour(1.0f, 0.95f, 0.9f);
    l.dvRange = 100;
    l.dvAttenuation0 = 1;
    l.dwFlags = D3DLIGHT_ACTIVE;
    switch (type) {
    case D3DLIGHT_POINT:
        l.dvPosition = {{-2}, {2}, {1}};
        l.dvAttenuation0 = 0.5f;
        l.dvAttenuation1 = 0.1f;
        l.dcvColor = colour(1.6f, 1.5f, 1.4f);
        break;
    case D3DLIGHT_SPOT:
        l.dvPosition = {{-0.5f}, {0.5f}, {0}};
        // The direction is not of unit length. Followed from the position for four units of z it
        // reaches (−0.1, 0.1, 4), close to the sphere's centre.
        l.dvDirection = {{0.1f}, {-0.1f}, {1}};
        l.dvTheta = 0.3f;
        l.dvPhi = 0.5f;
        break;
    case D3DLIGHT_DIRECTIONAL:
        l.dvDirection = {{1}, {-1}, {1}};
        break;
    case D3DLIGHT_PARALLELPOINT:
        // This kind has no direction of its own: its parallel rays run from the position towards
        // the model's origin, here along (−3, −3, 3).
        l.dvPosition = {{3}, {3}, {1}};
        break;
    }
    return l;
}

Scene litSphere(const D3DLIGHT2& light)
{
    Scene s;
    s.world = translation(0, 0, 4);
    s.view = identityMatrix();
    s.projection = cameraProjection();
    s.material.dwSize = sizeof s.material;
    s.material.diffuse = colour(0.8f, 0.6f, 0.4f);
    s.material.ambient = colour(0.5f, 0.5f, 0.5f);
    s.material.specular = colour(0.6f, 0.6f, 0.6f);
    s.material.power = 20;
    s.ambient = 0x202020;
    s.lights = {light};
    s.clearColour = 0x102030;
    const int stacks = 24, slices = 32;
    const float pi = 3.14159265f;
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            float theta = pi * i / stacks, phi = 2 * pi * j / slices;
            float x = std::sin(theta) * std::cos(phi), y = std::cos(theta),
                  z = std::sin(theta) * std::sin(phi);
            // On a unit sphere around the origin the position is also the normal.
            addVertex(s, x, y, z, x, y, z, static_cast<float>(j) / slices, static_cast<float>(i) / stacks);
        }
    auto at = [&](int i, int j) { return static_cast<WORD>(i * (slices + 1) + j); };
    auto add = [&](WORD a, WORD b, WORD c) {
        // Front faces turn clockwise on the screen: (b − a) × (c − a) points outwards.
        const D3DVERTEX &p = s.vertices[a], &q = s.vertices[b], &r = s.vertices[c];
        float ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z, vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
        float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        // The sum of the corners points from the centre out through the triangle. A negative
        // product means the normal points inwards, and swapping two corners turns it round. This
        // works in model space only, where the sphere is centred on the origin.
        if (nx * (p.x + q.x + r.x) + ny * (p.y + q.y + r.y) + nz * (p.z + q.z + r.z) < 0)
            std::swap(b, c);
        s.indices.insert(s.indices.end(), {a, b, c});
    };
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            // In the first and last rows all vertices sit on a pole, so one triangle of each cell
            // there would have no area and is left out.
            if (i > 0)
                add(at(i, j), at(i + 1, j), at(i, j + 1));
            if (i < stacks - 1)
                add(at(i, j + 1), at(i + 1, j), at(i + 1, j + 1));
        }
    return s;
}

Scene foggedFloor()
{
    Scene s;
    s.world = identityMatrix();
    s.view = identityMatrix();
    s.projection = cameraProjection();
    s.material.dwSize = sizeof s.material;
    s.material.diffuse = colour(1, 1, 1);
    s.lights = {lightOf(D3DLIGHT_DIRECTIONAL)};
    s.fog = true;
    // Fog begins at z = 4, is half way at 14 and complete at 24, while the floor runs from 1.5 to
    // 30. Since fog and background share a colour, the far edge melts into the background.
    s.fogStart = 4;
    s.fogEnd = 24;
    s.fogColour = 0x8090A0;
    s.clearColour = 0x8090A0;
    const int n = 16;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            float x = -8.0f + 16.0f * j / n, z = 1.5f + 28.5f * i / n;
            addVertex(s, x, -1, z, 0, 1, 0, x / 4 + 0.1f, z / 4 + 0.07f);
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // A row holds 17 vertices, so the first cell has a = 0, b = 1, c = 17 and d = 18.
            WORD a = static_cast<WORD>(i * (n + 1) + j), b = static_cast<WORD>(a + 1);
            WORD c = static_cast<WORD>(a + n + 1), d = static_cast<WORD>(c + 1);
            // Seen from above with z away from the eye: a b on the near row, c d behind.
            s.indices.insert(s.indices.end(), {a, c, b, b, c, d});
        }
    s.textureWidth = s.textureHeight = 64;
    std::vector<uint16_t> top(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool dark = ((x / 16) + (y / 16)) % 2;
            // Squares of 16 texels, with green drifting down the dark ones and across the light
            // ones, so that a shifted or turned texture would show. Each value fits its field, 5,
            // 6 and 5 bits, and cannot spill into the next.
            uint16_t r = dark ? 6 : 28, g = static_cast<uint16_t>(dark ? 12 + y / 8 : 50 - x / 4),
                     b = dark ? 20 : 8;
            top[y * 64 + x] = static_cast<uint16_t>((r << 11) | (g << 5) | b);
        }
    s.levels.push_back(top);
    // Runs for sizes 64 down to 2 and adds 32 down to 1, seven levels with the top.
    for (int size = 64; size > 1; size /= 2)
        s.levels.push_back(halve(s.levels.back(), size, size));
    return s;
}

Scene keyedSprite()
{
    Scene s;
    s.clearColour = 0x203040;
    s.material.dwSize = sizeof s.material;
    s.cull = false;
    s.textureWidth = s.textureHeight = 32;
    s.colourKey = true;
    s.key = 0xF81F;
    // Starts with every pixel keyed and then paints a disc of radius 14. Its pixels have blue 6
    // where the key has 31, so none of them can equal the key.
    std::vector<uint16_t> sprite(32 * 32, s.key);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float dx = x - 15.5f, dy = y - 15.5f;
            if (dx * dx + dy * dy < 14.0f * 14.0f)
                sprite[y * 32 + x] = static_cast<uint16_t>(((31 - y / 2) << 11) | ((x * 2) << 5) | 6);
        }
    s.levels.push_back(sprite);
    auto corner = [](float x, float y, float u, float v) {
        D3DTLVERTEX t{};
        t.sx = x;
        t.sy = y;
        t.sz = 0.5f;
        // The same rhw at every corner means no perspective, so the texture runs linearly across
        // each triangle.
        t.rhw = 1;
        t.color = 0xFFFFFFFF;
        t.specular = 0xFF000000;
        t.tu = u;
        t.tv = v;
        return t;
    };
    // The corners are uneven and off whole pixels, so the sprite is enlarged more than three
    // times, slightly skewed, and its edges cut between pixel centres.
    s.screenVertices = {corner(20.3f, 12.2f, 0, 0), corner(130.6f, 16.1f, 1, 0), corner(126.7f, 109.4f, 1, 1),
        corner(17.1f, 104.8f, 0, 1)};
    s.indices = {0, 1, 2, 0, 2, 3};
    return s;
}
