// The oriented copy of a builder on models whose answers are known: a closed cube wound
// outwards, the same cube with one face or several faces wound inwards, a single triangle, the
// listener's values, the count line, and bad input.
#include "ConsoleFixture.h"
#include "gfx3d/MeshBuilderImpl.h"
#include "torvik/Mesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs the oriented copy of a builder on small models and compares the winding of its faces with
// the source. Each test builds a source, usually the cube with chosen faces turned, takes the copy
// through the fixture and then reads faces, log lines or listener values. Turning a face means
// exchanging its first two indices, both when the cube is built and when the copy repairs it, so a
// repaired face is back at the order in the table. Builders are held by smart pointers that call
// release() instead of delete.
struct BuilderRelease {
    void operator()(MeshBuilder* builder) const { builder->release(); }
};
using BuilderPtr = std::unique_ptr<MeshBuilderImpl, BuilderRelease>;

// Keeps the fractions in the order in which they arrive, so a test can check both their number and
// their values.
struct Recorder : ProgressListener {
    std::vector<float> values;
    void progress(float fraction) override { values.push_back(fraction); }
};

// The eight corners and twelve outward triangles of a cube of edge 2 around the origin.
constexpr float cubeCorners[8][3]
    = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
// Two consecutive triangles make up one side, in the order -z, +z, -y, +y, -x, +x. Faces 0, 5 and
// 11, for example, lie on three different sides.
constexpr short cubeFaces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
    {3, 6, 2}, {3, 7, 6}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};

// Takes the numbers of the faces to turn inwards, 0 to 11; an empty list gives the cube with all
// faces outwards.
BuilderPtr cube(const std::vector<int>& inwards = {})
{
    BuilderPtr builder(static_cast<MeshBuilderImpl*>(newMeshBuilder()));
    for (const auto& c : cubeCorners) {
        const Vector3D p(c[0], c[1], c[2]);
        builder->addVertex(&p, nullptr);
    }
    for (int f = 0; f < 12; ++f) {
        const short* i = cubeFaces[f];
        const bool flip = std::find(inwards.begin(), inwards.end(), f) != inwards.end();
        builder->addFace(flip ? i[1] : i[0], flip ? i[0] : i[1], i[2], 0);
    }
    return builder;
}

// Whether each face's normal points away from the centre of the cube.
std::vector<bool> outwards(const MeshBuilderImpl& builder)
{
    std::vector<bool> result;
    for (const BuilderFace& face : builder.getFaces()) {
        const Vector3D& p0 = builder.getVertices()[face.vertex[0]].position;
        const Vector3D& p1 = builder.getVertices()[face.vertex[1]].position;
        const Vector3D& p2 = builder.getVertices()[face.vertex[2]].position;
        // The sum of the corners is three times the middle of the face, and only the sign counts,
        // so no division is needed. Face {0, 2, 1} sums to (1, -1, -3), which gives a positive
        // product with a normal along -z. This works only because the cube is centred on the
        // origin.
        result.push_back(dot(faceNormalOf(p0, p1, p2), p0 + p1 + p2) > 0.0f);
    }
    return result;
}

class OrientTest : public consoletest::ConsoleFixture {
protected:
    // Compares only the end of each log line, so whatever stands before the text does not matter.
    // Shorter lines are ruled out first, because the unsigned subtraction would wrap round.
    // Keeping "Info: " in the text makes the number exact: "1 Faces" alone would also match "11
    // Faces".
    static int countLines(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : logLines())
            count += line.size() >= text.size()
                && line.compare(line.size() - text.size(), text.size(), text) == 0;
        return count;
    }

    // Takes ownership of the new copy; a refused copy arrives as an empty pointer, which the tests
    // check before using it.
    BuilderPtr oriented(MeshBuilderImpl& source, ProgressListener* listener = nullptr)
    {
        return BuilderPtr(static_cast<MeshBuilderImpl*>(source.newOrientedCopy(listener)));
    }
};

TEST_F(OrientTest, ACubeWoundOutwardsKeepsEveryFace)
{
    BuilderPtr source = cube();
    BuilderPtr copy = oriented(*source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(outwards(*copy), std::vector<bool>(12, true));
    // An exchange would change the first index, so comparing that one is enough to show that the
    // face was left alone.
    for (std::size_t f = 0; f < 12; ++f)
        EXPECT_EQ(copy->getFaces()[f].vertex[0], source->getFaces()[f].vertex[0]);
    EXPECT_EQ(countLines("Info: 0 Faces flipped normal."), 1);
}

// The ready-made cube: every triangle faces outwards (the side the device draws), and the two
// triangles of each side share its diagonal, so that the side is covered once, without a gap.
TEST_F(OrientTest, TheReadyMadeCubeFacesOutwardsAndCoversEachSideOnce)
{
    BuilderPtr builder(static_cast<MeshBuilderImpl*>(newMeshBuilder()));
    // The builder's lists are filled even if no mesh comes back, and they are what this test
    // reads.
    Mesh* mesh = builder->makeCube(0xFFFFFF, 2.0f);  // null without a 3D screen: the lists stay
    if (mesh)
        mesh->release();
    ASSERT_EQ(builder->getFaces().size(), 12u);
    EXPECT_EQ(outwards(*builder), std::vector<bool>(12, true));
    for (std::size_t side = 0; side < 6; ++side) {
        std::set<int> corners;
        for (std::size_t t = 0; t < 2; ++t)
            for (int k = 0; k < 3; ++k)
                corners.insert(builder->getFaces()[2 * side + t].vertex[k]);
        // Six indices with four different values mean that the two triangles have two corners in
        // common; the same triangle twice would give three.
        EXPECT_EQ(corners.size(), 4u) << "side " << side;
    }
    BuilderPtr copy = oriented(*builder);
    ASSERT_TRUE(copy);
    EXPECT_EQ(countLines("Info: 0 Faces flipped normal."), 1);
}

TEST_F(OrientTest, FacesWoundInwardsHaveTheirFirstTwoIndicesExchanged)
{
    struct Case {
        std::vector<int> inwards;
        const char* line;
    };
    // The two cases flip different numbers of faces, so each count line occurs once although both
    // runs write to the same log.
    for (const Case& c :
        {Case{{3}, "Info: 1 Faces flipped normal."}, Case{{0, 5, 11}, "Info: 3 Faces flipped normal."}}) {
        BuilderPtr source = cube(c.inwards);
        BuilderPtr copy = oriented(*source);
        ASSERT_TRUE(copy);
        EXPECT_EQ(outwards(*copy), std::vector<bool>(12, true)) << c.line;
        for (int f : c.inwards) {
            EXPECT_EQ(copy->getFaces()[f].vertex[0], source->getFaces()[f].vertex[1]);
            EXPECT_EQ(copy->getFaces()[f].vertex[1], source->getFaces()[f].vertex[0]);
            EXPECT_EQ(copy->getFaces()[f].vertex[2], source->getFaces()[f].vertex[2]);
        }
        // The source is left as it was.
        const std::vector<bool> sourceOutwards = outwards(*source);
        EXPECT_EQ(std::count(sourceOutwards.begin(), sourceOutwards.end(), false),
            static_cast<long>(c.inwards.size()));
        EXPECT_EQ(countLines(c.line), 1) << c.line;
    }
}

TEST_F(OrientTest, ASingleTriangleMeetsNothingAndStays)
{
    BuilderPtr source(static_cast<MeshBuilderImpl*>(newMeshBuilder()));
    const Vector3D p[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    for (const Vector3D& v : p)
        source->addVertex(&v, nullptr);
    source->addFace(0, 1, 2, 0);
    Recorder listener;
    BuilderPtr copy = oriented(*source, &listener);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getFaces()[0].vertex[0], 0);
    EXPECT_EQ(copy->getFaces()[0].vertex[1], 1);
    // One face gives one call, with 0 / 1 = 0; no closing call with 1 follows.
    EXPECT_EQ(listener.values, std::vector<float>{0.0f});
    EXPECT_EQ(countLines("Info: 0 Faces flipped normal."), 1);
}

TEST_F(OrientTest, TheListenerHearsOfEachFaceBeforeItIsDecided)
{
    BuilderPtr source = cube({4});
    Recorder listener;
    BuilderPtr copy = oriented(*source, &listener);
    ASSERT_TRUE(copy);
    ASSERT_EQ(listener.values.size(), 12u);
    // The fraction is the number of faces already done over the total, so it runs from 0 to 11/12
    // and does not reach 1.
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(listener.values[i], static_cast<float>(i) * (1.0f / 12.0f));
}

TEST_F(OrientTest, TheCopyKeepsVerticesAndMaterialsButNotTheBillboardFlag)
{
    BuilderPtr source = cube({2});
    const float uv[2] = {0.25f, 0.75f};
    source->setVertexUV(6, uv);
    D3DMATERIAL record{};
    source->addMaterial("Stone", &record, nullptr, 1);
    source->setBillboard(1);
    BuilderPtr copy = oriented(*source);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->getVertexCount(), 8);
    // 0.25 and 0.75 are exact in binary, so the values can be compared without a tolerance.
    EXPECT_EQ(copy->getVertices()[6].u, 0.25f);
    EXPECT_EQ(copy->getVertices()[6].v, 0.75f);
    ASSERT_EQ(copy->getMaterials().size(), 1u);
    EXPECT_EQ(copy->getMaterials()[0].name, "Stone");
    EXPECT_EQ(copy->isBillboard(), 0);
    EXPECT_EQ(copy->getLastError(), 0);
}

TEST_F(OrientTest, AFaceNamingAMissingVertexGivesNoCopy)
{
    BuilderPtr source = cube();
    // The cube has vertices 0 to 7, so 8 is the first index out of range. One such face refuses
    // the whole copy, and not even a count line is logged.
    source->addFace(0, 1, 8, 0);
    EXPECT_FALSE(oriented(*source));
    EXPECT_EQ(countLines("Faces flipped normal."), 0);
}

}  // namespace
