// The reduced copy of a builder: its records, their sorting, the collapses and the faces left.
#include "gfx3d/MeshReduce.h"
#include "gfx3d/MeshBuilderImpl.h"
#include "torvik/Report.h"

#include <algorithm>
#include <cmath>

namespace reduce {

namespace {

// Makes a simplified copy of a mesh builder by collapsing pairs of triangles that share a short
// edge. Each face becomes a record with a snapshot of its corner positions, and the records are
// sorted by shortest edge. A collapse moves the four vertices of two neighbouring triangles to one
// point and marks both records removed; other records using those vertices no longer match their
// snapshot and are passed over by later collapses. The faces left are then rebuilt from the moved
// vertices. Vertices keep their slots throughout, so indices stay valid.
constexpr double samePosition = 1e-10;
// The ratio sets the collapse attempts: 0.25 on 100 vertices allows 75 of them.
constexpr float lowestRatio = 0.25f;
constexpr float highestRatio = 0.98f;

void report(ProgressListener* listener, float value)
{
    if (listener)
        listener->progress(value);
}

float lengthOf(const Vector3D& d)
{
    return static_cast<float>(std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z));
}

bool sameAs(const Vector3D& a, const Vector3D& b)
{
    return std::fabs(double(a.x) - b.x) <= samePosition && std::fabs(double(a.y) - b.y) <= samePosition
        && std::fabs(double(a.z) - b.z) <= samePosition;
}

// How often a and b occur among the record's indices, each index counted once for each of the
// two it equals.
int occurrences(const ReductionRecord& record, int a, int b)
{
    int count = 0;
    // When a equals b a matching index adds 2, so one corner there already makes the total of 2
    // that partnerOf looks for; otherwise it takes two corners.
    for (int index : record.index)
        count += (index == a) + (index == b);
    return count;
}

// The first index of the record that is neither a nor b, or -1.
int otherIndex(const ReductionRecord& record, int a, int b)
{
    for (int index : record.index)
        if (index != a && index != b)
            return index;
    return -1;
}

// For each vertex, the sorted positions of the records that use it (each record once).
std::vector<std::vector<int>> recordsAtVertex(
    const std::vector<ReductionRecord>& records, std::size_t vertexCount)
{
    // Records are visited in ascending order, which leaves each list sorted as partnerOf's binary
    // search needs. Every index must be below vertexCount.
    std::vector<std::vector<int>> at(vertexCount);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const int* index = records[r].index;
        for (int corner = 0; corner < 3; ++corner) {
            const int v = index[corner];
            if ((corner >= 1 && v == index[0]) || (corner == 2 && v == index[1]))
                continue;
            at[v].push_back(static_cast<int>(r));
        }
    }
    return at;
}

// The first record from `from` on in which a and b occur twice in total, or -1: only records
// using a or b can, so the two vertices' lists are walked side by side.
int partnerOf(const std::vector<ReductionRecord>& records, const std::vector<std::vector<int>>& at, int a,
    int b, int from)
{
    const std::vector<int>& left = at[a];
    const std::vector<int>& right = at[b];
    auto l = std::lower_bound(left.begin(), left.end(), from);
    // For a == b the second list counts as exhausted, since it is the same list.
    auto r = a == b ? right.end() : std::lower_bound(right.begin(), right.end(), from);
    while (l != left.end() || r != right.end()) {
        int next;
        // The smaller position goes first, and one found in both lists advances both. Lists 2, 5
        // and 3, 5 searched from 3 test record 3, then record 5 once.
        if (r == right.end() || (l != left.end() && *l <= *r)) {
            next = *l;
            if (r != right.end() && *r == next)
                ++r;
            ++l;
        } else {
            next = *r++;
        }
        if (occurrences(records[next], a, b) == 2)
            return next;
    }
    return -1;
}

}  // namespace

ReductionRecord recordOf(const std::vector<BuilderVertex>& vertices, const BuilderFace& face)
{
    ReductionRecord record;
    for (int corner = 0; corner < 3; ++corner) {
        record.index[corner] = face.vertex[corner];
        record.position[corner] = vertices[face.vertex[corner]].position;
    }
    record.materialName = face.materialName;
    record.material = face.material;
    for (int edge = 0; edge < 3; ++edge) {
        // Edge e joins corners e and (e + 1) % 3, so edge 2 closes the triangle back to corner 0.
        // The comparison is strict, so the first of equally short edges is kept.
        const float length = lengthOf(record.position[(edge + 1) % 3] - record.position[edge]);
        if (length < record.key) {
            record.key = length;
            record.shortestEdge = edge;
        }
    }
    return record;
}

// True while the corners are still where the record's snapshot has them. Once a collapse has moved
// one, the stored key and shortest edge can't be relied on.
bool isCurrent(const ReductionRecord& record, const std::vector<BuilderVertex>& vertices)
{
    for (int corner = 0; corner < 3; ++corner)
        if (!sameAs(record.position[corner], vertices[record.index[corner]].position))
            return false;
    return true;
}

std::vector<ReductionRecord> sortedRecordsOf(const std::vector<BuilderVertex>& vertices,
    const std::vector<BuilderFace>& faces, float& p, ProgressListener* listener)
{
    std::vector<ReductionRecord> records;
    records.reserve(faces.size());
    const float share = 1.35f / static_cast<float>(faces.size());
    for (const BuilderFace& face : faces) {
        p += share;
        report(listener, p);
        records.push_back(recordOf(vertices, face));
    }
    // Stable, so that faces with equal shortest edges are collapsed in face order.
    std::stable_sort(records.begin(), records.end(),
        [](const ReductionRecord& a, const ReductionRecord& b) { return a.key < b.key; });
    return records;
}

// This counts attempts, not vertices removed: an attempt that finds no usable partner still uses
// one up.
int collapseTarget(int vertexCount, float ratio)
{
    // In single precision: 0.98 on 100 vertices is 1.99999..., one collapse.
    return static_cast<int>(static_cast<float>(vertexCount) * (1.0f - ratio));
}

void collapse(std::vector<ReductionRecord>& records, std::vector<BuilderVertex>& vertices, int target,
    float& p, ProgressListener* listener)
{
    // Built once, as collapses change only positions and removed flags, never a record's place or
    // indices.
    const std::vector<std::vector<int>> at = recordsAtVertex(records, vertices.size());
    const float step = 0.3f / static_cast<float>(target);
    const int count = static_cast<int>(records.size());
    int cursor = 0;
    for (int attempt = 0; attempt < target; ++attempt) {
        while (cursor < count && (records[cursor].removed || !isCurrent(records[cursor], vertices)))
            ++cursor;
        if (cursor == count)
            return;
        ReductionRecord& record = records[cursor++];
        p += step;
        report(listener, p);
        const int e = record.shortestEdge;
        const int a = record.index[e], b = record.index[(e + 1) % 3];
        // The search starts after this record, so the partner's shortest edge is no shorter. Only
        // the first match is considered; if it is removed or out of date, the attempt ends without
        // trying another.
        const int found = partnerOf(records, at, a, b, cursor);
        if (found < 0)
            continue;
        ReductionRecord& partner = records[found];
        if (partner.removed || !isCurrent(partner, vertices))
            continue;
        // The corners opposite the shared edge. A record whose indices are all a or b has none,
        // and the pair is left alone.
        const int c = otherIndex(record, a, b), d = otherIndex(partner, a, b);
        if (c < 0 || d < 0)
            continue;
        // Computed in full before any vertex is overwritten. With a at x = 0 and b at x = 2, all
        // four vertices land on x = 1; c and d don't influence the point.
        BuilderVertex point;
        point.position = (vertices[a].position + vertices[b].position) * 0.5f;
        point.u = (vertices[a].u + vertices[b].u) * 0.5f;
        point.v = (vertices[a].v + vertices[b].v) * 0.5f;
        for (int moved : {d, c, b, a})
            vertices[moved] = point;
        record.removed = 1;
        partner.removed = 1;
    }
}

std::vector<BuilderFace> facesLeft(
    const std::vector<ReductionRecord>& records, const std::vector<BuilderVertex>& vertices)
{
    std::vector<BuilderFace> faces;
    for (const ReductionRecord& record : records) {
        if (record.removed)
            continue;
        BuilderFace face;
        for (int corner = 0; corner < 3; ++corner)
            face.vertex[corner] = static_cast<std::uint16_t>(record.index[corner]);
        face.materialName = record.materialName;
        face.material = record.material;
        // Measured again on the moved vertices: a triangle with two corners on one point now has a
        // shortest edge of 0 and is dropped. The rest keep the sorted records' order, not the
        // original face order.
        if (recordOf(vertices, face).key > 0.0f)
            faces.push_back(std::move(face));
    }
    return faces;
}

}  // namespace reduce

MeshBuilder* MeshBuilderImpl::newReducedCopy(float ratio, ProgressListener* listener)
{
    // Written as a negated test so that a NaN ratio is refused too.
    if (!(ratio >= reduce::lowestRatio && ratio <= reduce::highestRatio))
        return nullptr;
    // Checked before anything is allocated, because the records look up vertices by these indices
    // without a check of their own.
    for (const BuilderFace& face : faces)
        for (std::uint16_t index : face.vertex)
            if (index >= vertices.size()) {
                ReportError(TORVIK_BAD_INDEX, "newReducedCopy: a face names a missing vertex");
                return nullptr;
            }
    reduce::report(listener, 0.0f);
    auto* copy = new MeshBuilderImpl();
    // The whole vertex list is copied in order, since the source's face indices are used on the
    // copy.
    for (const BuilderVertex& vertex : vertices) {
        const float uv[2] = {vertex.u, vertex.v};
        copy->addVertex(&vertex.position, uv);
    }
    for (const BuilderMaterial& material : materials)
        copy->addMaterialFrames(material.name.c_str(), material.frames.data(),
            static_cast<int>(material.frames.size()),
            material.durations.empty() ? nullptr : material.durations.data(), material.texture,
            material.smooth);
    const int target = reduce::collapseTarget(getVertexCount(), ratio);
    float p = 0.03f;
    reduce::report(listener, p);
    // Faces come from this builder and positions from the copy, so the collapses leave the source
    // unchanged.
    std::vector<reduce::ReductionRecord> records
        = reduce::sortedRecordsOf(copy->vertices, faces, p, listener);
    reduce::report(listener, 0.6f);
    p += 0.05f;
    reduce::report(listener, p);
    reduce::collapse(records, copy->vertices, target, p, listener);
    p += 0.05f;
    reduce::report(listener, p);
    for (const BuilderFace& face : reduce::facesLeft(records, copy->vertices))
        copy->addNamedFace(static_cast<short>(face.vertex[0]), static_cast<short>(face.vertex[1]),
            static_cast<short>(face.vertex[2]), face.materialName.c_str(), face.material);
    p += 0.05f;
    reduce::report(listener, p);
    return copy;
}
