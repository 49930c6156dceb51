// The reduced copy's partner search through the vertex-to-records map against the plain scan of
// every record after the candidate: the same vertices moved and the same faces left on the
// sample models and on random models (jittered grids full of equal edges, and index soups with
// repeated corners and faces that share no edge).
#include "SampleModels.h"
#include "gfx3d/MeshBuilderImpl.h"
#include "gfx3d/MeshReduce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {

// Reduces the same model twice, once through the builder's reduced copy and once with a plain
// version written out here, and demands identical results. The plain version sorts one record per
// face by key, then repeatedly takes the next usable record, finds a partner across its shortest
// edge and pulls the corners of both faces together. Both ways must agree in the bits of each
// vertex and in the order of the remaining faces, so ties, skipped candidates and wasted attempts
// have to be handled alike.
struct BuilderRelease {
    void operator()(MeshBuilder* builder) const { builder->release(); }
};
using BuilderPtr = std::unique_ptr<MeshBuilderImpl, BuilderRelease>;

// The vertex list keeps its full length, since a collapse moves vertices without taking them out;
// only the faces become fewer.
struct Reduction {
    std::vector<BuilderVertex> vertices;
    std::vector<BuilderFace> faces;
};

// Tells whether a record is still current: it holds the corner positions from the start, and a
// collapse that moved one of them makes it stale. The limit of 1e-10 is far below the spacing of
// floats around 1, so there it accepts no change at all.
bool samePositions(const reduce::ReductionRecord& record, const std::vector<BuilderVertex>& vertices)
{
    for (int c = 0; c < 3; ++c) {
        const Vector3D& was = record.position[c];
        const Vector3D& now = vertices[record.index[c]].position;
        if (std::fabs(double(was.x) - now.x) > 1e-10 || std::fabs(double(was.y) - now.y) > 1e-10
            || std::fabs(double(was.z) - now.z) > 1e-10)
            return false;
    }
    return true;
}

// The collapse as it reads, the partner found by scanning the records after the candidate.
Reduction literalReduction(
    std::vector<BuilderVertex> vertices, const std::vector<BuilderFace>& faces, float ratio)
{
    // The number of attempts, rounded down: 117 vertices at a ratio of 0.25 give 87.75, so 87. It
    // limits attempts, not successful collapses.
    const int target = static_cast<int>(static_cast<float>(vertices.size()) * (1.0f - ratio));
    std::vector<reduce::ReductionRecord> records;
    for (const BuilderFace& face : faces)
        records.push_back(reduce::recordOf(vertices, face));
    // The sort must be stable: records with equal keys keep the order of their faces, and that
    // order decides which one is collapsed first.
    std::stable_sort(
        records.begin(), records.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    std::size_t cursor = 0;
    for (int attempt = 0; attempt < target; ++attempt) {
        // Removed and stale records are passed over without using up an attempt.
        while (
            cursor < records.size() && (records[cursor].removed || !samePositions(records[cursor], vertices)))
            ++cursor;
        if (cursor == records.size())
            break;
        // The cursor moves on at once, so the partner search starts behind the candidate and no
        // record becomes a candidate twice.
        reduce::ReductionRecord& record = records[cursor++];
        const int e = record.shortestEdge;
        // Edge e runs from corner e to the next one, so edge 2 joins corners 2 and 0.
        const int a = record.index[e], b = record.index[(e + 1) % 3];
        reduce::ReductionRecord* partner = nullptr;
        for (std::size_t r = cursor; r < records.size() && !partner; ++r) {
            int count = 0;
            for (int index : records[r].index)
                count += (index == a) + (index == b);
            // The first record with a count of 2 ends the search, even if it turns out to be
            // removed or stale. No later partner is tried then, and the attempt is lost.
            if (count == 2)
                partner = &records[r];
        }
        if (!partner || partner->removed || !samePositions(*partner, vertices))
            continue;
        // c and d are the corners opposite the shared edge, one in each face.
        int c = -1, d = -1;
        for (int index : record.index)
            if (c < 0 && index != a && index != b)
                c = index;
        for (int index : partner->index)
            if (d < 0 && index != a && index != b)
                d = index;
        // A candidate with a repeated corner may have none left over: (5, 9, 5) with the edge from
        // 5 to 9 leaves c at -1.
        if (c < 0 || d < 0)
            continue;
        BuilderVertex point;
        point.position = (vertices[a].position + vertices[b].position) * 0.5f;
        point.u = (vertices[a].u + vertices[b].u) * 0.5f;
        point.v = (vertices[a].v + vertices[b].v) * 0.5f;
        // All four corners of the two faces go to the middle of the edge, texture coordinates
        // included: a at x = 0 and b at x = 2 put them all at x = 1. The point is worked out
        // before the first assignment, so it does not depend on the order of the writes.
        vertices[d] = vertices[c] = vertices[b] = vertices[a] = point;
        record.removed = partner->removed = 1;
    }
    Reduction result;
    // The faces come out in the sorted order of the records, not in the order they went in, and
    // the copy has to match that.
    for (const reduce::ReductionRecord& record : records) {
        if (record.removed)
            continue;
        BuilderFace face;
        for (int c = 0; c < 3; ++c)
            face.vertex[c] = static_cast<std::uint16_t>(record.index[c]);
        face.material = record.material;
        // The key is computed again from the moved vertices, so a face that was never removed can
        // still drop out here.
        if (reduce::recordOf(vertices, face).key > 0.0f)
            result.faces.push_back(face);
    }
    result.vertices = std::move(vertices);
    return result;
}

// Whether the reduction removed any face (models whose faces share no edge keep them all).
bool reducesAlike(const std::vector<BuilderVertex>& vertices, const std::vector<BuilderFace>& faces,
    float ratio, const std::string& what)
{
    BuilderPtr source(static_cast<MeshBuilderImpl*>(newMeshBuilder()));
    for (const BuilderVertex& v : vertices) {
        const float uv[2] = {v.u, v.v};
        source->addVertex(&v.position, uv);
    }
    for (const BuilderFace& f : faces)
        source->addFace(static_cast<short>(f.vertex[0]), static_cast<short>(f.vertex[1]),
            static_cast<short>(f.vertex[2]), f.material);
    BuilderPtr copy(static_cast<MeshBuilderImpl*>(source->newReducedCopy(ratio, nullptr)));
    EXPECT_TRUE(copy) << what;
    if (!copy)
        return false;
    const Reduction literal = literalReduction(vertices, faces, ratio);
    EXPECT_EQ(copy->getVertices().size(), literal.vertices.size()) << what;
    std::size_t differing = 0;
    // Differences are counted and reported once, so a mismatch does not flood the output. The
    // shorter length bounds the loop, as a wrong size is recorded but does not stop the test.
    for (std::size_t i = 0; i < std::min(copy->getVertices().size(), literal.vertices.size()); ++i)
        differing += std::memcmp(&copy->getVertices()[i], &literal.vertices[i], sizeof(BuilderVertex)) != 0;
    EXPECT_EQ(differing, 0u) << what;
    EXPECT_EQ(copy->getFaces().size(), literal.faces.size()) << what;
    for (std::size_t f = 0; f < std::min(copy->getFaces().size(), literal.faces.size()); ++f) {
        const BuilderFace& mine = copy->getFaces()[f];
        const BuilderFace& theirs = literal.faces[f];
        if (!std::equal(mine.vertex, mine.vertex + 3, theirs.vertex) || mine.material != theirs.material) {
            ADD_FAILURE() << what << ": face " << f << " differs";
            break;
        }
    }
    // Judged by the plain result, and it includes faces dropped for their key as well as collapsed
    // ones.
    return literal.faces.size() < faces.size();
}

TEST(ReduceEqualityTest, SampleModelsReduceAlike)
{
    int checked = 0, reduced = 0;
    for (const char* name : gfx3dtest::sampleModelNames) {
        const gfx3dtest::SampleModel model = gfx3dtest::loadSampleModel(name);
        if (model.faces.empty())
            continue;
        ++checked;
        for (float ratio : {0.25f, 0.6f, 0.9f})
            reduced += reducesAlike(
                model.vertices, model.faces, ratio, std::string(name) + " at " + std::to_string(ratio));
    }
    // Models without faces are skipped, so these lower limits keep the test from passing with
    // little or nothing compared.
    EXPECT_GE(checked, 8);
    EXPECT_GE(reduced, 15);
}

TEST(ReduceEqualityTest, RandomModelsReduceAlike)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<BuilderVertex> vertices;
        std::vector<BuilderFace> faces;
        // A grid, jittered on odd seeds (even seeds keep every edge of a kind equal).
        const int columns = 12 + static_cast<int>(seed), rows = 9;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                BuilderVertex v;
                // Without jitter the grid is flat with whole-number spacing, so many keys tie and
                // the order of equal records is put to the test.
                const float jitter = seed % 2 ? 0.2f : 0.0f;
                v.position = {c + jitter * unit(random), r + jitter * unit(random), jitter * unit(random)};
                v.u = unit(random), v.v = unit(random);
                vertices.push_back(v);
            }
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < columns; ++c) {
                // a and d are the corners of a cell in one row and the next. With 13 columns the
                // first cell has a = 0 and d = 13 and gives (0, 1, 14) and (0, 14, 13), which
                // share the diagonal 0 to 14.
                const std::uint16_t a = static_cast<std::uint16_t>(r * columns + c);
                const std::uint16_t d = static_cast<std::uint16_t>(a + columns);
                BuilderFace first, second;
                first.vertex[0] = a, first.vertex[1] = a + 1, first.vertex[2] = d + 1;
                second.vertex[0] = a, second.vertex[1] = d + 1, second.vertex[2] = d;
                first.material = 0, second.material = 1;
                faces.push_back(first), faces.push_back(second);
            }
        // A soup over the same vertices, repeated corners included.
        std::uniform_int_distribution<int> pick(0, static_cast<int>(vertices.size()) - 1);
        for (int f = 0; f < 60; ++f) {
            BuilderFace face;
            for (std::uint16_t& index : face.vertex)
                index = static_cast<std::uint16_t>(pick(random));
            // Every fifth face, 12 of the 60, gets the same vertex at two corners.
            if (f % 5 == 0)
                face.vertex[2] = face.vertex[0];
            face.material = 2;
            faces.push_back(face);
        }
        // Shuffling mixes grid and soup, so equal keys are not resolved in grid order; the
        // materials 0, 1 and 2 help to show a face that ended up in the wrong place.
        std::shuffle(faces.begin(), faces.end(), random);
        for (float ratio : {0.25f, 0.5f, 0.8f})
            EXPECT_TRUE(reducesAlike(
                vertices, faces, ratio, "seed " + std::to_string(seed) + " at " + std::to_string(ratio)));
    }
}

}  // namespace
