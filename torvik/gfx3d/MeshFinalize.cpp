// Finalisation's geometry: welding through PointWelder, the shared or angle-split normals, the
// merging of identical corners through per-point corner lists, and the material grouping.
#include "gfx3d/MeshFinalize.h"

#include "gfx3d/MeshWeld.h"
#include "torvik/Report.h"

#include <algorithm>
#include <string>

namespace {

// Turns a builder's vertices and faces into the vertex array, the index list and the per-material
// counts of a mesh. `finalizeGeometry` drives it: the faces are checked, corners are made with
// their normals, matching corners are merged, and the triangles are grouped by material. The steps
// are linked by `output` in each face, which first holds corner indices and after merging holds
// vertex indices, so their order is fixed. The faces are changed in place, while the builder's
// vertices are only read.
struct Corner {
    int point;
    Vector3D normal;
    float u, v;
};

// Collects corners and gives each the index of its welded point. It keeps a reference to the
// builder's vertices, which must outlive it, and `corners` is open because the normal and merge
// steps rewrite the normals in place.
class CornerList {
public:
    // -1 marks a vertex that has not been welded yet. `expected` only reserves space and is not a
    // limit.
    CornerList(float weld, const std::vector<BuilderVertex>& vertices, std::size_t expected)
        : limit(weldLimitOf(weld))
        , welder(limit, vertices.size())
        , vertices(vertices)
        , pointOfVertex(vertices.size(), -1)
    {
        corners.reserve(expected);
    }

    // A corner of builder vertex `vertex`, welded by its position.
    int add(int vertex, const Vector3D& normal)
    {
        const BuilderVertex& source = vertices[vertex];
        corners.push_back({pointOf(vertex, source.position), normal, source.u, source.v});
        return static_cast<int>(corners.size() - 1);
    }

    std::size_t pointCount() const { return welder.getPoints().size(); }
    const Vector3D& pointAt(int point) const { return welder.getPoints()[point]; }

    std::vector<Corner> corners;

private:
    // A position within the limit of itself welds to the same point every time: points added
    // later all have higher indices than the first match. Others (not finite, or no welding at
    // all) are welded anew.
    int pointOf(int vertex, const Vector3D& position)
    {
        int& cached = pointOfVertex[vertex];
        if (cached >= 0)
            return cached;
        int point = welder.weld(position);
        if (squaredDistance(position, position) <= limit)
            cached = point;
        return point;
    }

    // Declared before `welder` because members are initialised in this order and the welder is
    // built from the limit. It is compared with squared distances.
    float limit;
    PointWelder welder;
    const std::vector<BuilderVertex>& vertices;
    std::vector<int> pointOfVertex;
};

// The index is not checked here, so `validFaces` must have passed first.
const Vector3D& positionOf(const std::vector<BuilderVertex>& vertices, const BuilderFace& face, int k)
{
    return vertices[face.vertex[k]].position;
}

// `splitNormals` compares products of these normals with a cosine, so they have to be of unit
// length, or zero for a face without a direction.
void computeFaceNormal(const std::vector<BuilderVertex>& vertices, BuilderFace& face)
{
    face.normal = faceNormalOf(
        positionOf(vertices, face, 0), positionOf(vertices, face, 1), positionOf(vertices, face, 2));
}

// One corner per builder vertex; each face's normal is added once to each of its corners.
void sharedNormals(
    const std::vector<BuilderVertex>& vertices, std::vector<BuilderFace>& faces, CornerList& list)
{
    // Adding every vertex in order makes corner i the corner of vertex i, which lets the loop
    // below use `face.vertex` as a corner index. A vertex that no face uses keeps a zero normal.
    for (std::size_t i = 0; i < vertices.size(); ++i)
        list.add(static_cast<int>(i), {});
    for (BuilderFace& face : faces) {
        computeFaceNormal(vertices, face);
        for (int k = 0; k < 3; ++k) {
            face.output[k] = face.vertex[k];
            Corner& corner = list.corners[face.vertex[k]];
            corner.normal = corner.normal + face.normal;
        }
    }
    // Done only after all faces are added, because the corners hold plain sums until then.
    for (Corner& corner : list.corners)
        corner.normal = unitOrZero(corner.normal);
}

// One corner per face corner; a corner's normal sums its face's normal and those of the other
// faces at its point that lie within the smoothing angle of it.
void splitNormals(const std::vector<BuilderVertex>& vertices, std::vector<BuilderFace>& faces,
    float smoothAngle, CornerList& list)
{
    for (BuilderFace& face : faces) {
        computeFaceNormal(vertices, face);
        for (int k = 0; k < 3; ++k)
            face.output[k] = list.add(face.vertex[k], face.normal);
    }

    // The faces at each point, in face order and each once: counted, then placed.
    const std::vector<Corner>& corners = list.corners;
    // Lists the distinct welded points of a face, so that a face with two corners on one point is
    // entered there once: points 4, 4, 7 give 4, 7 and a count of 2.
    auto pointsOf = [&](const BuilderFace& face, int(&points)[3]) {
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            int point = corners[face.output[k]].point;
            if (std::find(points, points + count, point) == points + count)
                points[count++] = point;
        }
        return count;
    };
    // Counts go one place to the right, so that summing them gives each point's first slot. For
    // points with 2, 1 and 3 faces the array is 0, 2, 1, 3 and then 0, 2, 3, 6: point 1 owns slot
    // 2 and the last entry is the total.
    std::vector<int> start(list.pointCount() + 1, 0);
    for (const BuilderFace& face : faces) {
        int points[3];
        for (int n = pointsOf(face, points); n-- > 0;)
            ++start[points[n] + 1];
    }
    for (std::size_t p = 1; p < start.size(); ++p)
        start[p] += start[p - 1];
    std::vector<int> facesAtPoint(start.back());
    // A separate copy serves as the moving write position, because `start` is still needed to
    // bound each point's run.
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        int points[3];
        int count = pointsOf(faces[f], points);
        for (int n = 0; n < count; ++n)
            facesAtPoint[fill[points[n]]++] = static_cast<int>(f);
    }

    // The small slack keeps faces lying right at the limit from being lost to rounding. An angle
    // of 60 degrees gives about 0.5, so faces bent by 45 degrees (0.707) are blended and faces at
    // 90 degrees (0) are not.
    double cosLimit = std::cos(double(smoothAngle)) - 1e-10;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const BuilderFace& face = faces[f];
        for (int k = 0; k < 3; ++k) {
            Corner& corner = list.corners[face.output[k]];
            // The sum begins with the face's own normal and the loop skips that face, so it counts
            // once. Neighbours are compared with the face's normal and not with the growing sum,
            // so a chain of slight bends cannot pull in a face beyond the limit.
            Vector3D sum = face.normal;
            for (int at = start[corner.point]; at < start[corner.point + 1]; ++at) {
                int g = facesAtPoint[at];
                if (g != static_cast<int>(f) && dotProduct(face.normal, faces[g].normal) >= cosLimit)
                    sum = sum + faces[g].normal;
            }
            corner.normal = unitOrZero(sum);
        }
    }
}

// The comparisons are strict and fail for not-a-number coordinates, so such corners stay separate.
// A zero normal has a product of 0 with everything and does not merge either.
bool sameCorner(const Corner& kept, const Corner& later)
{
    return std::fabs(double(later.u) - kept.u) < sameUV && std::fabs(double(later.v) - kept.v) < sameUV
        && dotProduct(later.normal, kept.normal) > oneDegreeCosine;
}

// Each corner merges into the first earlier surviving corner at its point with the same texture
// coordinates and a normal within a degree; the survivors become the vertex array.
std::vector<D3DVERTEX> mergeCorners(CornerList& list, std::vector<BuilderFace>& faces)
{
    std::vector<Corner>& corners = list.corners;
    std::vector<int> newIndex(corners.size());
    // Surviving corners form one linked chain per point, with -1 for none. Only corners at the
    // same point are compared, which avoids testing every pair.
    std::vector<int> firstAtPoint(list.pointCount(), -1), lastAtPoint(list.pointCount(), -1);
    std::vector<int> nextAtPoint(corners.size(), -1);
    std::vector<int> survivors;
    survivors.reserve(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        Corner& corner = corners[i];
        int match = -1;
        for (int j = firstAtPoint[corner.point]; j >= 0; j = nextAtPoint[j]) {
            if (sameCorner(corners[j], corner)) {
                match = j;
                break;
            }
        }
        if (match >= 0) {
            // The survivor's normal takes in the merged one at once, so later corners are compared
            // with the blended normal and the result depends on corner order.
            corners[match].normal = unitOrZero(corners[match].normal + corner.normal);
            newIndex[i] = newIndex[match];
            continue;
        }
        // Taken before the push, so it is the position the corner is about to get. If corner 1
        // merges into corner 0 and corner 2 survives, the new indices are 0, 0, 1.
        newIndex[i] = static_cast<int>(survivors.size());
        survivors.push_back(static_cast<int>(i));
        // Appending at the tail keeps the chain in corner order, so the search finds the earliest
        // match.
        int& last = lastAtPoint[corner.point];
        if (last < 0)
            firstAtPoint[corner.point] = static_cast<int>(i);
        else
            nextAtPoint[last] = static_cast<int>(i);
        last = static_cast<int>(i);
    }
    // From here on `output` refers to the vertex array and no longer to the corner list.
    for (BuilderFace& face : faces)
        for (int& output : face.output)
            output = newIndex[output];

    std::vector<D3DVERTEX> result(survivors.size());
    for (std::size_t n = 0; n < survivors.size(); ++n) {
        const Corner& corner = corners[survivors[n]];
        // The position comes from the welded point and not from the builder's vertex, so corners
        // split by normal or texture coordinates still coincide exactly and leave no cracks.
        const Vector3D& p = list.pointAt(corner.point);
        D3DVERTEX& out = result[n];
        out.x = p.x, out.y = p.y, out.z = p.z;
        out.nx = corner.normal.x, out.ny = corner.normal.y, out.nz = corner.normal.z;
        out.tu = corner.u, out.tv = corner.v;
    }
    return result;
}

// Either match is enough. A face with index 0 and the name of material 1 therefore matches both;
// the first takes it and the second is reported.
bool belongsTo(const BuilderFace& face, int index, const BuilderMaterial& material)
{
    return face.material == index || face.materialName == material.name;
}

// Runs before anything else looks up a vertex through a face. It stops at the first bad index, so
// only one is reported.
bool validFaces(const std::vector<BuilderVertex>& vertices, const std::vector<BuilderFace>& faces)
{
    for (std::size_t f = 0; f < faces.size(); ++f) {
        for (std::uint16_t vertex : faces[f].vertex) {
            if (vertex >= vertices.size()) {
                std::string line = "Finalize: face " + std::to_string(f) + " names vertex "
                    + std::to_string(vertex) + " of " + std::to_string(vertices.size());
                ReportError(-1, line.c_str());
                return false;
            }
        }
    }
    return true;
}

// Not-a-number positions and vertices left without a normal still make a mesh, but say so.
void reportOddVertices(const std::vector<D3DVERTEX>& vertices)
{
    std::size_t noNumber = 0, noNormal = 0;
    for (const D3DVERTEX& v : vertices) {
        noNumber += std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
        noNormal += v.nx == 0.0f && v.ny == 0.0f && v.nz == 0.0f;
    }
    if (noNumber) {
        std::string line = "Finalize: " + std::to_string(noNumber) + " vertex positions are not numbers";
        ReportWarning(-1, line.c_str(), 1);
    }
    if (noNormal) {
        std::string line = "Finalize: " + std::to_string(noNormal)
            + " vertices have no normal (unused, or only on degenerate faces)";
        ReportWarning(-1, line.c_str(), 1);
    }
}

}  // namespace

// Leaves each face's `output` pointing into the returned array. Merging comes last in both ways
// because it compares finished unit normals.
std::vector<D3DVERTEX> buildCorners(const std::vector<BuilderVertex>& vertices,
    std::vector<BuilderFace>& faces, float weld, float smoothAngle)
{
    bool shared = smoothAngle >= sharedNormalsAngle;
    CornerList list(weld, vertices, shared ? vertices.size() : faces.size() * 3);
    if (shared)
        sharedNormals(vertices, faces, list);
    else
        splitNormals(vertices, faces, smoothAngle, list);
    return mergeCorners(list, faces);
}

// Puts the triangles of each material next to each other, which the vertex buffers and the lookup
// of a triangle's material depend on. Three faces with materials 1, 0, 1 come out as face 1, face
// 0, face 2 with counts 3 and 6. A face that matches no material is left out of the mesh.
void groupByMaterial(
    std::vector<BuilderFace>& faces, const std::vector<BuilderMaterial>& materials, MeshGeometry& geometry)
{
    geometry.indices.clear();
    geometry.indices.reserve(faces.size() * 3);
    geometry.materialIndexCounts.assign(materials.size(), 0);
    for (std::size_t m = 0; m < materials.size(); ++m) {
        for (BuilderFace& face : faces) {
            if (!belongsTo(face, static_cast<int>(m), materials[m]))
                continue;
            if (face.assigned) {
                ReportError(-1, "Finalize: Double   Face <-> Material");
                continue;
            }
            // The cast keeps every index intact only because `finalizeGeometry` has limited the
            // vertex count beforehand.
            for (int output : face.output)
                geometry.indices.push_back(static_cast<std::uint16_t>(output));
            geometry.materialIndexCounts[m] += 3;
            face.assigned = 1;
        }
    }
}

// Returns 0, or -1 after reporting the reason. On failure `geometry` may already be partly filled
// and should be dropped.
int finalizeGeometry(const std::vector<BuilderVertex>& vertices, std::vector<BuilderFace>& faces,
    const std::vector<BuilderMaterial>& materials, float weld, float smoothAngle, MeshGeometry& geometry)
{
    if (faces.empty()) {
        ReportError(-1, "Finalize: the builder has no faces to make a mesh of");
        return -1;
    }
    if (!validFaces(vertices, faces))
        return -1;
    // Each finalisation hands out every face again.
    for (BuilderFace& face : faces)
        face.assigned = 0;

    geometry.vertices = buildCorners(vertices, faces, weld, smoothAngle);
    // Checked after merging, so a builder with more corners than 16 bits can number still succeeds
    // if enough of them merge.
    if (geometry.vertices.size() > maxMeshVertices) {
        std::string line = "Finalize: " + std::to_string(geometry.vertices.size())
            + " vertices are more than a mesh's 16-bit indices reach";
        ReportError(-1, line.c_str());
        return -1;
    }
    reportOddVertices(geometry.vertices);
    // The radius is measured from the model's origin and not from the middle of its vertices: a
    // farthest vertex at (3, 4, 0) gives 5. A not-a-number distance fails the comparison and is
    // passed over.
    geometry.radius = 0.0f;
    for (const D3DVERTEX& v : geometry.vertices) {
        float distance = length(Vector3D(v.x, v.y, v.z));
        if (distance > geometry.radius)
            geometry.radius = distance;
    }
    groupByMaterial(faces, materials, geometry);
    return 0;
}
