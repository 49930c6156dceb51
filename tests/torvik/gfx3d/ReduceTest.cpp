// The reduced copy of a builder on models whose answers are known: the ratio limits, the number
// of candidates tried, one collapse of a short edge with its neighbours, the stable order of
// equal edges, the listener's values, what the copy keeps, and bad input.
#include "gfx3d/MeshBuilderImpl.h"
#include "gfx3d/MeshReduce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Lets a unique_ptr end a builder through release() rather than delete. unique_ptr skips its
// deleter for a null pointer, so an empty BuilderPtr, the result of a refused reduction, needs no
// check here.
struct BuilderRelease {
    void operator()(MeshBuilder* builder) const { builder->release(); }
};
using BuilderPtr = std::unique_ptr<MeshBuilderImpl, BuilderRelease>;

// Keeps the fractions in the order they arrive, repeats and steps backwards included, so a test
// can work out from the positions and the total count which step reported what.
struct Recorder : ProgressListener {
    std::vector<float> values;
    void progress(float fraction) override { values.push_back(fraction); }
};

BuilderPtr emptyBuilder() { return BuilderPtr(static_cast<MeshBuilderImpl*>(newMeshBuilder())); }

void vertex(MeshBuilder& builder, float x, float y, float z, float u = 0.0f, float v = 0.0f)
{
    const Vector3D p(x, y, z);
    const float uv[2] = {u, v};
    builder.addVertex(&p, uv);
}

// A flat grid of columns x rows vertices, two triangles per cell, each row a little taller than
// the one before so that the edges differ in length.
BuilderPtr grid(int columns, int rows)
{
    BuilderPtr builder = emptyBuilder();
    // Row r lies at r * (1 + 0.01r): 0, 1.01, 2.04, 3.09 and so on. The gaps between rows
    // therefore grow while the steps along a row stay at 1.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            vertex(*builder, static_cast<float>(c), static_cast<float>(r) * (1.0f + 0.01f * r), 0.0f);
    // Stops one short in both directions, giving (columns - 1) * (rows - 1) cells; 8 x 5 vertices
    // make 28 cells and 56 faces.
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            // Vertices are numbered row by row. With 4 columns, the cell at r = 1, c = 1 has a =
            // 5, b = 6, d = 9 and e = 10, and its two faces share the diagonal from a to e.
            const short a = static_cast<short>(r * columns + c), b = static_cast<short>(a + 1);
            const short d = static_cast<short>(a + columns), e = static_cast<short>(d + 1);
            builder->addFace(a, b, e, 0);
            builder->addFace(a, e, d, 0);
        }
    return builder;
}

// The result is empty when newReducedCopy gives no copy, so the tests check the pointer itself for
// a refusal.
BuilderPtr reduced(MeshBuilderImpl& source, float ratio, ProgressListener* listener = nullptr)
{
    return BuilderPtr(static_cast<MeshBuilderImpl*>(source.newReducedCopy(ratio, listener)));
}

TEST(ReduceTest, RatiosOutsideAQuarterTo98HundredthsAreRefused)
{
    BuilderPtr source = grid(4, 4);
    // NAN is false in every ordered comparison, so it is refused only if the check asks for a
    // ratio inside the limits, not for one outside them.
    for (float ratio : {0.2f, 0.2499f, 0.9801f, 0.99f, -1.0f, NAN})
        EXPECT_FALSE(reduced(*source, ratio)) << ratio;
    // Both limits are allowed. 0.98f is about 0.98000002, slightly above the double 0.98, so
    // comparing it with the double would refuse it.
    for (float ratio : {0.25f, 0.5f, 0.98f})
        EXPECT_TRUE(reduced(*source, ratio)) << ratio;
}

TEST(ReduceTest, TheTargetIsTheTruncatedSinglePrecisionShare)
{
    EXPECT_EQ(reduce::collapseTarget(40, 0.75f), 10);
    // 1 - 0.98f is about 0.01999998, which times 100 gives 1.999998 and truncates to 1; exact
    // arithmetic or rounding would give 2.
    EXPECT_EQ(reduce::collapseTarget(100, 0.98f), 1);
    EXPECT_EQ(reduce::collapseTarget(100, 0.25f), 75);
    EXPECT_EQ(reduce::collapseTarget(3, 0.98f), 0);
}

TEST(ReduceTest, TheListenerSeesEveryStepAndAtMostTargetCandidates)
{
    BuilderPtr source = grid(8, 5);  // 40 vertices, 56 faces
    Recorder listener;
    BuilderPtr copy = reduced(*source, 0.75f, &listener);
    ASSERT_TRUE(copy);
    const std::vector<float>& values = listener.values;
    const int faces = 56;
    // Six reports do not depend on the model's faces or candidates: two before the face records,
    // two after them and two at the end. What remains beyond those and one per face is the number
    // of candidates tried, at most collapseTarget(40, 0.75f) = 10.
    ASSERT_GE(values.size(), static_cast<std::size_t>(faces + 6));
    const std::size_t tried = values.size() - faces - 6;
    EXPECT_GE(tried, 1u);
    EXPECT_LE(tried, 10u);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[1], 0.03f);
    for (int k = 1; k <= faces; ++k)
        EXPECT_NEAR(values[1 + k], 0.03 + 1.35 * k / faces, 1e-5) << k;
    // A fixed value that does not enter the running one: the records end at 1.38, this report
    // drops to 0.6, and the next is 1.38 + 0.05 = 1.43.
    EXPECT_EQ(values[faces + 2], 0.6f);
    const float afterRecords = values[faces + 1];
    EXPECT_NEAR(values[faces + 3], afterRecords + 0.05, 1e-6);
    for (std::size_t t = 1; t <= tried; ++t)
        EXPECT_NEAR(values[faces + 3 + t], values[faces + 3] + 0.03 * t, 1e-5) << t;
    EXPECT_NEAR(values[values.size() - 2], values[values.size() - 3] + 0.05, 1e-6);
    EXPECT_NEAR(values.back(), values[values.size() - 2] + 0.05, 1e-6);
    // Past 1 after the records, as the running value goes on from there.
    EXPECT_GT(values.back(), 1.0f);
}

TEST(ReduceTest, AShortEdgeCollapsesWithItsTwoFacesAndFacesLeftWithoutAreaGo)
{
    BuilderPtr source = emptyBuilder();
    vertex(*source, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);  // a
    vertex(*source, 0.1f, 0.0f, 0.0f, 1.0f, 0.5f);  // b
    vertex(*source, 0.05f, 1.0f, 0.0f, 0.2f, 0.2f);  // c
    vertex(*source, 0.05f, -1.0f, 0.0f, 0.3f, 0.3f);  // d
    // These two lie far from the short edge, so the face made of c and them survives the collapse.
    vertex(*source, 5.0f, 5.0f, 0.0f);
    vertex(*source, 6.0f, 5.0f, 0.0f);
    D3DMATERIAL record{};
    source->addMaterial("Stone", &record, nullptr, 1);
    source->addNamedFace(0, 1, 2, "Stone", 0);
    source->addNamedFace(1, 0, 3, "Stone", 0);
    source->addNamedFace(0, 2, 4, "Stone", 0);  // a and c will coincide
    source->addNamedFace(2, 4, 5, "Stone", 7);  // moves, keeps its area
    // Six vertices at 0.25 allow trunc(4.5) = 4 candidates, yet only the edge from a to b ends up
    // collapsed.
    BuilderPtr copy = reduced(*source, 0.25f);
    ASSERT_TRUE(copy);
    // A collapse moves vertices without removing them, so the remaining face keeps its indices 2,
    // 4 and 5.
    ASSERT_EQ(copy->getVertexCount(), 6);
    // a, b, c and d all land on the middle of the edge from a to b, with the mean of those two
    // vertices' texture coordinates: (0 + 1) / 2 and (0 + 0.5) / 2.
    for (int moved = 0; moved < 4; ++moved) {
        const BuilderVertex& v = copy->getVertices()[moved];
        EXPECT_FLOAT_EQ(v.position.x, 0.05f) << moved;
        EXPECT_EQ(v.position.y, 0.0f) << moved;
        EXPECT_EQ(v.u, 0.5f) << moved;
        EXPECT_EQ(v.v, 0.25f) << moved;
    }
    ASSERT_EQ(copy->getFaces().size(), 1u);
    const BuilderFace& left = copy->getFaces()[0];
    EXPECT_EQ(left.vertex[0], 2);
    EXPECT_EQ(left.vertex[1], 4);
    EXPECT_EQ(left.vertex[2], 5);
    EXPECT_EQ(left.materialName, "Stone");
    EXPECT_EQ(left.material, 7);
    // The source keeps its positions and faces.
    EXPECT_EQ(source->getVertices()[0].position.x, 0.0f);
    EXPECT_EQ(source->getFaces().size(), 4u);
}

TEST(ReduceTest, RecordsWithEqualEdgesKeepFaceOrder)
{
    std::vector<BuilderVertex> vertices(6);
    const Vector3D p[6] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {5, 0, 0}, {6, 0, 0}, {5, 3, 0}};
    for (int i = 0; i < 6; ++i)
        vertices[i].position = p[i];
    std::vector<BuilderFace> faces(5);
    // Faces 1 to 4 each have a shortest edge of length 1, at index 0, 0, 1 and 2 in turn; edge 0
    // joins the first two corners, edge 1 the next two. Face 0's shortest is 2, so it sorts last
    // although it comes first.
    const int corners[5][3] = {{0, 2, 5}, {3, 4, 5}, {0, 1, 2}, {2, 0, 1}, {4, 5, 3}};
    for (int f = 0; f < 5; ++f) {
        std::copy(corners[f], corners[f] + 3, faces[f].vertex);
        // The material serves as a label that tells which face a sorted record came from.
        faces[f].material = f;
    }
    float p0 = 0.03f;
    const std::vector<reduce::ReductionRecord> records
        = reduce::sortedRecordsOf(vertices, faces, p0, nullptr);
    std::vector<int> order;
    for (const reduce::ReductionRecord& record : records)
        order.push_back(record.material);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 0}));
    // The shortest edge: the first of equal lengths, else the shortest.
    EXPECT_EQ(records[1].shortestEdge, 0);
    EXPECT_EQ(records[2].shortestEdge, 1);
    EXPECT_EQ(records[2].key, 1.0f);
}

TEST(ReduceTest, AFaceWithoutEdgesKeepsTheUnmeasuredKey)
{
    std::vector<BuilderVertex> vertices(3);
    // The corners are distinct, but the edges are about 1.4 and 2 million long. The record is
    // expected to keep its starting key and edge index 0.
    vertices[0].position = {1e6f, 0.0f, 0.0f};
    vertices[1].position = {-1e6f, 0.0f, 0.0f};
    vertices[2].position = {0.0f, 1e6f, 0.0f};
    BuilderFace face;
    face.vertex[0] = 0, face.vertex[1] = 1, face.vertex[2] = 2;
    const reduce::ReductionRecord record = reduce::recordOf(vertices, face);
    EXPECT_EQ(record.key, reduce::unmeasured);
    EXPECT_EQ(record.shortestEdge, 0);
}

TEST(ReduceTest, TheCopyKeepsMaterialsAndVerticesButNotTheBillboardFlag)
{
    BuilderPtr source = grid(3, 3);
    D3DMATERIAL frames[2]{};
    // Only the second frame is given a power, so a copy that lost or swapped the frames would
    // show.
    frames[1].power = 4.0f;
    const float durations[2] = {0.5f, 1.5f};
    source->addMaterialFrames("", frames, 2, durations, nullptr, 0);
    source->setBillboard(1);
    BuilderPtr copy = reduced(*source, 0.98f);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getVertexCount(), 9);
    ASSERT_EQ(copy->getMaterials().size(), 1u);
    const BuilderMaterial& m = copy->getMaterials()[0];
    EXPECT_EQ(m.name, source->getMaterials()[0].name);
    ASSERT_EQ(m.frames.size(), 2u);
    EXPECT_EQ(m.frames[1].power, 4.0f);
    EXPECT_EQ(m.durations, (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(copy->isBillboard(), 0);
    // Nine vertices at 0.98: no collapse is tried, every face comes back.
    EXPECT_EQ(copy->getFaces().size(), source->getFaces().size());
}

TEST(ReduceTest, AFaceNamingAMissingVertexGivesNoCopy)
{
    BuilderPtr source = grid(3, 3);
    // The grid's vertices are 0 to 8, so 9 is the first index out of range. One such face refuses
    // the whole copy, though the other eight are valid.
    source->addFace(0, 1, 9, 0);
    EXPECT_FALSE(reduced(*source, 0.5f));
}

}  // namespace
