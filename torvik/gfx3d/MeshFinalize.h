// The geometry of finalising a mesh builder: welding coincident positions, shared or
// angle-split vertex normals, merging identical corners, and grouping the triangles by
// material into one index array. What comes out (MeshGeometry) is what a mesh is made of.
//
// The search structures are a spatial hash of the welded points and per-point lists of faces
// and corners; the results are those of searching every earlier point and corner in order.
// Stands on the 3D math types and the Direct3D stand-in's vertex and material records.
#pragma once

#include "platform/d3d.h"
#include "torvik/Math3D.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

class Texture;

struct BuilderVertex {
    Vector3D position;
    float u = 0.0f;
    float v = 0.0f;
};

struct BuilderFace {
    // Indices into the builder's vertices (16-bit, unsigned).
    std::uint16_t vertex[3] = {0, 0, 0};
    // Filled by finalisation: indices into the finished vertex array.
    int output[3] = {0, 0, 0};
    std::string materialName;
    int material = 0;
    // Filled by finalisation.
    Vector3D normal;
    int assigned = 0;
};

struct BuilderMaterial {
    std::string name;
    std::vector<D3DMATERIAL> frames;
    // One per frame, seconds; empty when the material has none.
    std::vector<float> durations;
    Texture* texture = nullptr;
    int smooth = 0;
};

// The finished arrays: vertices, three 16-bit indices per triangle grouped by material (the
// materials' ranges follow each other in material order), each material's index count, and the
// largest distance of a vertex from the origin.
struct MeshGeometry {
    std::vector<D3DVERTEX> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<int> materialIndexCounts;
    float radius = 0.0f;
};

// The most vertices a mesh can have: its indices are 16-bit.
constexpr std::size_t maxMeshVertices = 65535;

// ---- The arithmetic both the finalisation and its checks use ----------------------------------

// The squared weld tolerance as finalisation compares it: weld + 1e-10, kept as a float.
inline float weldLimitOf(float weld) { return static_cast<float>(double(weld) + 1e-10); }

inline double squaredDistance(const Vector3D& a, const Vector3D& b)
{
    double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

inline double dotProduct(const Vector3D& a, const Vector3D& b)
{
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

// v / |v|; a vector without a direction (zero, or not finite) gives the zero vector, so that a
// degenerate triangle adds nothing to its neighbours' normals and lighting never sees a NaN.
inline Vector3D unitOrZero(const Vector3D& v)
{
    double size = std::sqrt(dotProduct(v, v));
    if (!(size > 0.0) || !std::isfinite(size))
        return {};
    return {static_cast<float>(v.x / size), static_cast<float>(v.y / size), static_cast<float>(v.z / size)};
}

// normalise(cross(p1 - p0, p2 - p1)).
inline Vector3D faceNormalOf(const Vector3D& p0, const Vector3D& p1, const Vector3D& p2)
{
    return unitOrZero(cross(p1 - p0, p2 - p1));
}

// Smoothing angles from this one on share one normal per welded vertex.
constexpr float sharedNormalsAngle = 3.1415927f;
// Corners closer than this in u and in v, with normals within a degree, are one vertex.
constexpr double sameUV = 1e-10;
const double oneDegreeCosine = std::cos(0.017453292519943295);

// ---- The steps ----------------------------------------------------------------------------

// Welds, computes the normals and merges: the finished vertex array, in corner order. Writes
// each face's normal and output indices. Face vertex indices must be valid.
std::vector<D3DVERTEX> buildCorners(const std::vector<BuilderVertex>& vertices,
    std::vector<BuilderFace>& faces, float weld, float smoothAngle);

// Appends each material's faces' output indices, in face order, marking faces assigned; a face
// that a later material also claims is reported once per extra claim and stays with the first.
void groupByMaterial(
    std::vector<BuilderFace>& faces, const std::vector<BuilderMaterial>& materials, MeshGeometry& geometry);

// The whole geometry of a finalisation; 0, or -1 (logged) for faces naming missing vertices, a
// builder without faces, or more vertices than 16-bit indices reach.
int finalizeGeometry(const std::vector<BuilderVertex>& vertices, std::vector<BuilderFace>& faces,
    const std::vector<BuilderMaterial>& materials, float weld, float smoothAngle, MeshGeometry& geometry);
