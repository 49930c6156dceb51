// The ready-made shapes' vertices, faces and materials.
#include "gfx3d/MeshShapes.h"

#include <cmath>
#include <numbers>

// Corners are numbered around the -z side (0-3) and then the +z side (4-7). The faces name them
// and material 0 by absolute number, which is why the builder must start empty.
int fillCube(MeshBuilderImpl& builder, unsigned colour, float size)
{
    builder.addColorMaterial("Plain", colour, 0, 0, 0.0f, nullptr, 0);
    float h = size / 2;
    const Vector3D corners[8] = {
        {-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}};
    // Every corner gets the same texture coordinate, so a texture would not spread over the sides.
    const float uv[2] = {0.0f, 0.0f};
    for (const Vector3D& corner : corners)
        builder.addVertex(&corner, uv);
    // Two triangles a side, each turning clockwise seen from outside, which is the side the
    // device draws (it culls counter-clockwise triangles), so that the normals point outwards.
    const short faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4}, {3, 6, 2},
        {3, 7, 6}, {0, 4, 3}, {3, 4, 7}, {1, 6, 5}, {1, 2, 6}};
    for (const auto& face : faces)
        builder.addFace(face[0], face[1], face[2], 0);
    return builder.getLastError();
}

int fillBillboardDisc(MeshBuilderImpl& builder, float radius, int red, int green, int blue)
{
    D3DMATERIAL record{};
    record.dwSize = sizeof record;
    // Only the low byte counts, and dividing by 256 keeps the result below 1: 255 gives about
    // 0.996, 256 wraps to 0.
    record.emissive.r = static_cast<float>(red & 0xFF) / 256.0f;
    record.emissive.g = static_cast<float>(green & 0xFF) / 256.0f;
    record.emissive.b = static_cast<float>(blue & 0xFF) / 256.0f;
    builder.addMaterial("BILLBOARDMATERIAL", &record, nullptr, 0);
    const Vector3D centre(0, 0, 0);
    const float middle[2] = {0.5f, 0.5f};
    builder.addVertex(&centre, middle);
    constexpr int rim = 20;
    for (int k = 1; k <= rim; ++k) {
        // The step is a twentieth of a full turn, 18 degrees; k = 1 lies on +x and the rim runs
        // towards +y.
        double theta = (k - 1) * 0.31415927;
        double c = std::cos(theta), s = std::sin(theta);
        const Vector3D position(static_cast<float>(radius * c), static_cast<float>(radius * s), 0.0f);
        // Maps the rim to the circle inscribed in the texture, whatever the radius: angle 0 gives
        // (1, 0.5).
        const float uv[2] = {static_cast<float>((c + 1) / 2), static_cast<float>((s + 1) / 2)};
        builder.addVertex(&position, uv);
        // Vertex k + 1 is named before it is added, so indices can only be checked after the loop.
        // The last face (k = 20) returns to vertex 1 to close the rim.
        builder.addFace(0, static_cast<short>(k), static_cast<short>(k + 1 > rim ? 1 : k + 1), 0);
    }
    return builder.getLastError();
}

void generateSphere(
    float radius, int rings, std::vector<D3DVERTEX>& vertices, std::vector<std::uint16_t>& indices)
{
    const int n = rings;
    // The extra vertex repeats the ring's first position so that tu can run from 1 to 0 without
    // wrapping at the seam.
    const int perRing = 2 * n + 1;
    const double step = std::numbers::pi / n;
    vertices.clear();
    indices.clear();
    auto add = [&](double x, double y, double z, double tu, double tv) {
        D3DVERTEX v{};
        // The unit direction from the centre serves as the normal; only the position is scaled by
        // the radius.
        v.nx = static_cast<float>(x), v.ny = static_cast<float>(y), v.nz = static_cast<float>(z);
        v.x = static_cast<float>(radius * x), v.y = static_cast<float>(radius * y);
        v.z = static_cast<float>(radius * z);
        v.tu = static_cast<float>(tu), v.tv = static_cast<float>(tv);
        vertices.push_back(v);
    };
    for (int r = 0; r < n; ++r) {
        // Ring 0 lies one step below the north pole and the last ring, at phi = pi, on the south
        // pole. With n = 2 the rings are at 90 and 180 degrees.
        double phi = (r + 1) * step;
        for (int s = 0; s < perRing; ++s) {
            double theta = s * step;
            add(std::sin(theta) * std::sin(phi), std::cos(phi), std::cos(theta) * std::sin(phi),
                1.0 - double(s) / (2 * n), (1.0 - std::cos(phi)) / 2);
        }
    }
    const int north = n * perRing;
    const int south = north + 1;
    vertices.push_back({});
    vertices.back().y = radius, vertices.back().ny = 1.0f, vertices.back().tu = 0.5f;
    vertices.push_back({});
    vertices.back().y = -radius, vertices.back().ny = -1.0f, vertices.back().tu = 0.5f,
    vertices.back().tv = 1.0f;

    auto triangle = [&](int a, int b, int c) {
        // Indices are 16 bits wide, so rings may be at most 180 (64982 vertices); 181 would need
        // 65705.
        indices.push_back(static_cast<std::uint16_t>(a));
        indices.push_back(static_cast<std::uint16_t>(b));
        indices.push_back(static_cast<std::uint16_t>(c));
    };
    for (int r = 0; r + 1 < n; ++r) {
        for (int s = 0; s < 2 * n; ++s) {
            // a and a + 1 are on the upper ring, b and b + 1 below them; s + 1 reaches the seam
            // vertex, so no wrap-around is needed.
            int a = r * perRing + s, b = (r + 1) * perRing + s;
            triangle(a, b, a + 1);
            triangle(a + 1, b, b + 1);
        }
    }
    const int c = (n - 1) * perRing;
    for (int s = 0; s < 2 * n; ++s)
        triangle(south, c + s, c + s + 1);
    for (int s = 0; s < 2 * n; ++s)
        triangle(north, s, s + 1);
}
