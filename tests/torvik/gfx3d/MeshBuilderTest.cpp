// The mesh builder: its lists and their rules (texture coordinates, named faces, automatic
// material names, copies, colour materials), and what finalising makes of small models whose
// answers are known (a triangle, a folded pair at two smoothing angles, the weld distance,
// texture seams, the double material claim, the cube, the sphere, the disc) and of bad input.
#include "Screen3DFixture.h"
#include "console/ConsoleImpl.h"
#include "gfx2d/ScreenDisplay.h"
#include "gfx3d/MeshBuilderImpl.h"
#include "gfx3d/MeshShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Builders are given back through release(), not delete, so the smart pointer needs its own
// deleter. It also runs when a failed ASSERT leaves the test early.
struct BuilderRelease {
    void operator()(MeshBuilder* builder) const { builder->release(); }
};
using BuilderPtr = std::unique_ptr<MeshBuilderImpl, BuilderRelease>;

// The tests need the concrete type for buildGeometry and the lists. The downcast is unchecked and
// holds only while newMeshBuilder makes a MeshBuilderImpl.
BuilderPtr makeBuilder() { return BuilderPtr(static_cast<MeshBuilderImpl*>(newMeshBuilder())); }

// The builder is handed pointers to locals that end with this call, so it must copy the values.
// Vertices are numbered from 0 in the order they are added, and the default (0, 0) keeps texture
// coordinates from splitting corners in tests that are not about them.
void vertex(MeshBuilder& builder, float x, float y, float z, float u = 0.0f, float v = 0.0f)
{
    const Vector3D p(x, y, z);
    const float uv[2] = {u, v};
    builder.addVertex(&p, uv);
}

// Materials are numbered from 0 in the order added, which is what the last argument of addFace
// refers to. The name may be null or empty.
void material(MeshBuilder& builder, const char* name)
{
    D3DMATERIAL record{};
    record.dwSize = sizeof record;
    builder.addMaterial(name, &record, nullptr, 1);
}

Vector3D normalOf(const D3DVERTEX& v) { return {v.nx, v.ny, v.nz}; }

void expectNear(const Vector3D& actual, const Vector3D& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

// Two triangles sharing the edge (0,0,0)-(1,0,0), one in the floor, one standing up: folded by
// a right angle.
void foldedPair(MeshBuilder& builder)
{
    material(builder, "Fold");
    vertex(builder, 0, 0, 0);
    vertex(builder, 1, 0, 0);
    vertex(builder, 0, 0, 1);
    vertex(builder, 0, 1, 0);
    // The winding gives this face the normal +y and the next one +z: cross((0,0,1), (1,0,-1)) =
    // (0,1,0) and cross((1,0,0), (-1,1,0)) = (0,0,1). Vertices 0 and 1 are the shared corners.
    builder.addFace(0, 2, 1, 0);
    builder.addFace(0, 1, 3, 0);
}

class MeshBuilderTest : public gfx3dtest::Screen3DFixture { };

TEST_F(MeshBuilderTest, ASingleTriangleKeepsItsCornersWithTheFaceNormal)
{
    auto builder = makeBuilder();
    material(*builder, "One");
    vertex(*builder, 0, 0, 0);
    vertex(*builder, 0, 1, 0);
    vertex(*builder, 1, 0, 0);
    builder->addFace(0, 1, 2, 0);
    MeshGeometry mesh;
    // The first number is the weld value, the second the smoothing angle in radians. No two
    // normals are more than pi apart, so at pi a fold does not split a corner.
    ASSERT_EQ(builder->buildGeometry(0.0f, 3.1415927f, mesh), 0);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(mesh.materialIndexCounts, std::vector<int>{3});
    // cross((0,1,0), (1,-1,0)) points down -z.
    for (const D3DVERTEX& v : mesh.vertices)
        expectNear(normalOf(v), {0, 0, -1});
    // The radius is measured from the model's origin, not from the middle of the triangle: the
    // farthest corners, (0,1,0) and (1,0,0), are 1 away.
    EXPECT_FLOAT_EQ(mesh.radius, 1.0f);
}

TEST_F(MeshBuilderTest, ReversedWindingTurnsTheNormalOver)
{
    auto builder = makeBuilder();
    material(*builder, "One");
    vertex(*builder, 0, 0, 0);
    vertex(*builder, 0, 1, 0);
    vertex(*builder, 1, 0, 0);
    // The same corners with the last two exchanged: cross((1,0,0), (-1,1,0)) = (0,0,1), so the
    // order of the corners alone decides which side a face shows.
    builder->addFace(0, 2, 1, 0);
    MeshGeometry mesh;
    ASSERT_EQ(builder->buildGeometry(0.0f, 3.1415927f, mesh), 0);
    expectNear(normalOf(mesh.vertices[0]), {0, 0, 1});
}

TEST_F(MeshBuilderTest, AFoldedPairSplitsBelowTheFoldAngleAndMergesAbove)
{
    struct Case {
        float smoothAngle;
        std::size_t vertices;
    };
    // The fold is pi/2, about 1.57. At 0.5 it counts as a sharp edge and each face keeps three
    // corners of its own; at 2.0 it is smoothed and the two shared corners merge, 6 - 2 = 4.
    for (Case c : {Case{0.5f, 6}, Case{2.0f, 4}}) {
        SCOPED_TRACE(c.smoothAngle);
        auto builder = makeBuilder();
        foldedPair(*builder);
        MeshGeometry mesh;
        ASSERT_EQ(builder->buildGeometry(0.0f, c.smoothAngle, mesh), 0);
        ASSERT_EQ(mesh.vertices.size(), c.vertices);
        ASSERT_EQ(mesh.indices.size(), 6u);
        // The floor faces up, the wall faces +z; a shared corner carries their mean.
        const float h = std::sqrt(0.5f);
        Vector3D sharedNormal = c.vertices == 6 ? Vector3D(0, 1, 0) : Vector3D(0, h, h);
        expectNear(normalOf(mesh.vertices[mesh.indices[0]]), sharedNormal);
        // The second index is builder vertex 2, which only the floor uses, so its normal stays
        // straight up whether or not the shared corners merge.
        expectNear(normalOf(mesh.vertices[mesh.indices[1]]), Vector3D(0, 1, 0));
        if (c.vertices == 4) {
            // The faces were given as (0, 2, 1) and (0, 1, 3). Builder vertex 0 is therefore at
            // places 0 and 3 of the index list, and builder vertex 1 at places 2 and 4.
            EXPECT_EQ(mesh.indices[3], mesh.indices[0]);
            EXPECT_EQ(mesh.indices[4], mesh.indices[2]);
        }
    }
}

TEST_F(MeshBuilderTest, TheWeldValueIsASquaredDistance)
{
    // Weld 0.01 joins positions up to 0.1 apart.
    struct Case {
        float apart;
        std::size_t vertices;
    };
    // 0.099 squared is 0.0098, within 0.01, while 0.11 squared is 0.0121, beyond it. The case
    // 0.0101 tells the two readings apart: taken as a plain distance, 0.01 would leave those
    // vertices separate.
    for (Case c : {Case{0.099f, 3}, Case{0.0101f, 3}, Case{0.11f, 4}}) {
        SCOPED_TRACE(c.apart);
        auto builder = makeBuilder();
        material(*builder, "M");
        vertex(*builder, 0, 0, 0);
        vertex(*builder, 1, 0, 0);
        vertex(*builder, 0, 1, 0);
        vertex(*builder, c.apart, 0, 0);
        builder->addFace(0, 1, 2, 0);
        builder->addFace(3, 1, 2, 0);
        MeshGeometry mesh;
        ASSERT_EQ(builder->buildGeometry(0.01f, 3.1415927f, mesh), 0);
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
    }
}

TEST_F(MeshBuilderTest, CornersWhoseTextureCoordinatesDifferStayApart)
{
    auto builder = makeBuilder();
    material(*builder, "Seam");
    vertex(*builder, 0, 0, 0, 0.0f, 0.0f);
    vertex(*builder, 1, 0, 0);
    vertex(*builder, 0, 1, 0);
    // The same position as vertex 0 with u only 0.001 away: even that small a difference must keep
    // the corner apart, or the texture would be pulled across the seam. Vertices 1 and 2 are still
    // shared, which makes four.
    vertex(*builder, 0, 0, 0, 0.001f, 0.0f);
    builder->addFace(0, 1, 2, 0);
    builder->addFace(3, 1, 2, 0);
    MeshGeometry mesh;
    ASSERT_EQ(builder->buildGeometry(0.0f, 3.1415927f, mesh), 0);
    EXPECT_EQ(mesh.vertices.size(), 4u);
    // The mesh from the first call is passed in again. A count of 4 rather than 8 shows that the
    // build replaces its contents instead of adding to them.
    ASSERT_EQ(builder->buildGeometry(0.0f, 1.0f, mesh), 0);
    EXPECT_EQ(mesh.vertices.size(), 4u);
}

TEST_F(MeshBuilderTest, AFaceClaimedByTwoMaterialsStaysWithTheFirstAndIsReported)
{
    auto builder = makeBuilder();
    material(*builder, "First");
    material(*builder, "Second");
    vertex(*builder, 0, 0, 0);
    vertex(*builder, 1, 0, 0);
    vertex(*builder, 0, 1, 0);
    // Two claims on one face: index 0 means "First" and the name means "Second". The next face has
    // the index 5, which no material has, so only its name claims it.
    builder->addNamedFace(0, 1, 2, "Second", 0);
    builder->addNamedFace(0, 2, 1, "Second", 5);
    MeshGeometry mesh;
    ASSERT_EQ(builder->buildGeometry(0.0f, 3.1415927f, mesh), 0);
    EXPECT_EQ(mesh.materialIndexCounts, (std::vector<int>{3, 3}));
    // Each matching line adds 1. The count is taken before the builder is finalised again, so it
    // belongs to a single run: one line for the one face claimed twice.
    int lines = 0;
    for (const std::string& line : logLines())
        lines += line.find("-1 Error: Finalize: Double   Face <-> Material") != std::string::npos;
    EXPECT_EQ(lines, 1);

    // A second finalisation hands the faces out again.
    MeshGeometry again;
    // Claims must not outlast a run. A face still marked as taken would be missing from this
    // second mesh or be reported under another material.
    ASSERT_EQ(builder->buildGeometry(0.0f, 3.1415927f, again), 0);
    EXPECT_EQ(again.indices, mesh.indices);
    EXPECT_EQ(again.materialIndexCounts, mesh.materialIndexCounts);
}

TEST_F(MeshBuilderTest, FacesWithoutAMaterialAreLeftOut)
{
    auto builder = makeBuilder();
    material(*builder, "Only");
    vertex(*builder, 0, 0, 0);
    vertex(*builder, 1, 0, 0);
    vertex(*builder, 0, 1, 0);
    // There is only material 0, so the index 7 claims nothing and the face is dropped without
    // failing the build. The next face has an empty name and a negative index, which counts as
    // material 0, so it alone reaches the mesh.
    builder->addFace(0, 1, 2, 7);
    builder->addNamedFace(0, 2, 1, "", -1);
    MeshGeometry mesh;
    ASSERT_EQ(builder->buildGeometry(0.0f, 3.1415927f, mesh), 0);
    EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 2, 1}));
}

TEST_F(MeshBuilderTest, EmptyNamesBecomeNumberedAutomaticNames)
{
    auto builder = makeBuilder();
    material(*builder, "");
    material(*builder, nullptr);
    material(*builder, "Kept");
    const auto& materials = builder->getMaterials();
    ASSERT_EQ(materials.size(), 3u);
    // rfind from position 0 is a test for the beginning of the string. The prefix has ten
    // characters, so substr(10) below leaves just the number.
    ASSERT_EQ(materials[0].name.rfind("DXGLMATNUM", 0), 0u);
    // The starting number is read, not assumed, because the counter is shared by all builders and
    // an earlier test may have moved it on. "Kept" uses no number, so the next builder's automatic
    // name is first + 2.
    int first = std::stoi(materials[0].name.substr(10));
    EXPECT_EQ(materials[1].name, "DXGLMATNUM" + std::to_string(first + 1));
    EXPECT_EQ(materials[2].name, "Kept");
    // The count goes on across builders.
    auto other = makeBuilder();
    material(*other, "");
    EXPECT_EQ(other->getMaterials()[0].name, "DXGLMATNUM" + std::to_string(first + 2));
}

TEST_F(MeshBuilderTest, ListOperationsAndCopies)
{
    auto builder = makeBuilder();
    vertex(*builder, 1, 2, 3, 0.1f, 0.2f);
    const float uv[2] = {0.7f, 0.8f};
    // With one vertex the only valid index is 0; 1 is just past the end. Both refusals return -1
    // before the valid call changes the coordinates.
    EXPECT_EQ(builder->setVertexUV(1, uv), -1);
    EXPECT_EQ(builder->setVertexUV(-1, uv), -1);
    EXPECT_EQ(builder->setVertexUV(0, uv), 0);
    EXPECT_FLOAT_EQ(builder->getVertices()[0].u, 0.7f);
    // All three corners are the same vertex, yet the list takes the face as it is. A negative
    // index becomes 0 when the name is empty, but is stored untouched when there is a name to go
    // by.
    builder->addNamedFace(0, 0, 0, "", -4);
    builder->addNamedFace(0, 0, 0, "Named", -4);
    EXPECT_EQ(builder->getFaces()[0].material, 0);
    EXPECT_EQ(builder->getFaces()[1].material, -4);
    D3DMATERIAL frames[2]{};
    frames[1].power = 9.0f;
    const float durations[2] = {0.5f, 1.5f};
    builder->addMaterialFrames("Blink", frames, 2, durations, nullptr, 1);
    EXPECT_EQ(builder->setBillboard(3), 3);

    // The copy takes the vertices, faces and materials, with every frame and duration, but not the
    // billboard setting, which starts at 0 again.
    BuilderPtr copy(static_cast<MeshBuilderImpl*>(newMeshBuilder(builder.get())));
    EXPECT_EQ(copy->isBillboard(), 0);
    EXPECT_EQ(copy->getVertexCount(), 1);
    ASSERT_EQ(copy->getFaces().size(), 2u);
    EXPECT_EQ(copy->getFaces()[1].materialName, "Named");
    ASSERT_EQ(copy->getMaterials().size(), 1u);
    EXPECT_EQ(copy->getMaterials()[0].frames.size(), 2u);
    EXPECT_FLOAT_EQ(copy->getMaterials()[0].frames[1].power, 9.0f);
    EXPECT_EQ(copy->getMaterials()[0].durations, (std::vector<float>{0.5f, 1.5f}));

    EXPECT_EQ(builder->clear(), 0);
    EXPECT_EQ(builder->getVertexCount(), 0);
    // The source was cleared while the copy still holds its vertex, so the two do not share their
    // lists.
    EXPECT_EQ(copy->getVertexCount(), 1);
}

TEST_F(MeshBuilderTest, ColourMaterialsReadTheScreensPixels)
{
    auto builder = makeBuilder();
    // Without a console there is no pixel layout to read.
    EXPECT_EQ(builder->addColorMaterial("C", 0xFFFF, 0, 0, 1.0f, nullptr, 0), TORVIK_NO_SURFACE);
    EXPECT_EQ(builder->getLastError(), TORVIK_NO_SURFACE);
    EXPECT_EQ(builder->clear(), 0);

    // The screen is opened only now because the refusal above depends on there being no console
    // yet.
    ASSERT_NE(openScreen3D(), nullptr);
    DisplayScreen* screen = currentConsole()->getDisplayScreen();
    unsigned short red = getColor(255, 0, 0);
    unsigned short white = getColor(255, 255, 255);
    // The three pixels become diffuse, specular and emissive in that order, and ambient repeats
    // diffuse. The pixels come from getColor, so they are in the layout of the open screen.
    ASSERT_EQ(builder->addColorMaterial("C", red, white, 0, 4.0f, nullptr, 0), 0);
    const D3DMATERIAL& m = builder->getMaterials()[0].frames[0];
    unsigned long split = screen->splitColor(red);
    // Channels are divided by 256, not 255, so a full channel is 255/256, about 0.996, and never
    // quite 1. That is why the checks ask for more than 0.9.
    EXPECT_FLOAT_EQ(m.diffuse.r, float((split >> 16) & 0xFF) / 256.0f);
    EXPECT_GT(m.diffuse.r, 0.9f);
    EXPECT_EQ(m.diffuse.g, 0.0f);
    EXPECT_EQ(m.ambient.r, m.diffuse.r);
    EXPECT_GT(m.specular.b, 0.9f);
    EXPECT_EQ(m.emissive.r, 0.0f);
    EXPECT_EQ(m.diffuse.a, 0.0f);
    EXPECT_FLOAT_EQ(m.power, 4.0f);
}

TEST_F(MeshBuilderTest, TheCubeSharesItsEightCorners)
{
    ASSERT_NE(openScreen3D(), nullptr);
    auto builder = makeBuilder();
    ASSERT_EQ(fillCube(*builder, 0xFFFF, 2.0f), 0);
    MeshGeometry mesh;
    ASSERT_EQ(builder->buildGeometry(-1.0f, 3.1415927f, mesh), 0);
    ASSERT_EQ(mesh.vertices.size(), 8u);
    // Six sides of two triangles with three corners each make 36 indices. An edge of 2 about the
    // origin puts the corners at (±1, ±1, ±1), hence the radius sqrt(3).
    EXPECT_EQ(mesh.indices.size(), 36u);
    EXPECT_EQ(mesh.materialIndexCounts, std::vector<int>{36});
    EXPECT_EQ(builder->getMaterials()[0].name, "Plain");
    EXPECT_FLOAT_EQ(mesh.radius, std::sqrt(3.0f));
    // Each corner's normal: the normalised sum of the face normals of the triangles using it.
    for (std::size_t i = 0; i < 8; ++i) {
        // This relies on a default Vector3D being zero. A corner used by both triangles of a side
        // counts that side twice, so its normal can lean, such as (2, 1, 1) / sqrt(6), instead of
        // lying on the diagonal.
        Vector3D sum;
        for (const BuilderFace& f : builder->getFaces())
            for (auto index : f.vertex)
                if (index == i)
                    sum = sum + f.normal;
        expectNear(normalOf(mesh.vertices[i]), normalize(sum));
        EXPECT_EQ(mesh.vertices[i].x, builder->getVertices()[i].position.x);
    }
}

TEST_F(MeshBuilderTest, TheSphereAndTheDisc)
{
    std::vector<D3DVERTEX> vertices;
    std::vector<std::uint16_t> indices;
    generateSphere(2.0f, 8, vertices, indices);
    ASSERT_EQ(vertices.size(), 138u);
    ASSERT_EQ(indices.size(), 768u);
    for (const D3DVERTEX& v : vertices) {
        EXPECT_NEAR(length({v.x, v.y, v.z}), 2.0f, 1e-5f);
        expectNear(normalOf(v) * 2.0f, {v.x, v.y, v.z});
    }
    // ASSERT and not EXPECT: the loop over the triangles uses these indices to read the vertices,
    // so a bad one has to end the test here.
    for (std::uint16_t index : indices)
        ASSERT_LT(index, 138);
    // The poles: north, then south.
    EXPECT_EQ(vertices[136].y, 2.0f);
    EXPECT_EQ(vertices[137].y, -2.0f);
    EXPECT_EQ(vertices[137].tv, 1.0f);
    // Every triangle faces outwards.
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        Vector3D a(vertices[indices[t]].x, vertices[indices[t]].y, vertices[indices[t]].z);
        Vector3D b(vertices[indices[t + 1]].x, vertices[indices[t + 1]].y, vertices[indices[t + 1]].z);
        Vector3D c(vertices[indices[t + 2]].x, vertices[indices[t + 2]].y, vertices[indices[t + 2]].z);
        // a + b + c points from the origin to the middle of the triangle, three times as long, and
        // the sphere is centred on the origin. A positive dot product therefore means the normal
        // points outwards. Triangles with next to no area are passed over, since the sign of their
        // normal would be rounding noise.
        Vector3D n = cross(b - a, c - b);
        if (length(n) > 1e-6f) {
            EXPECT_GT(dot(n, a + b + c), 0.0f) << "triangle " << t / 3;
        }
    }

    auto disc = makeBuilder();
    ASSERT_EQ(fillBillboardDisc(*disc, 3.0f, 0x1FF, 0, 128), 0);
    EXPECT_EQ(disc->getVertexCount(), 21);
    ASSERT_EQ(disc->getFaces().size(), 20u);
    // The last of the twenty faces ends at vertex 1, the first on the rim, and so closes the
    // circle without a doubled vertex.
    EXPECT_EQ(disc->getFaces()[19].vertex[2], 1);
    const D3DMATERIAL& glow = disc->getMaterials()[0].frames[0];
    // 0x1FF is 511 but arrives as 255, so a component is brought into 0-255 before the division by
    // 256. The 128 gives exactly 0.5.
    EXPECT_FLOAT_EQ(glow.emissive.r, 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(glow.emissive.b, 0.5f);
    EXPECT_EQ(glow.diffuse.r, 0.0f);
    MeshGeometry mesh;
    ASSERT_EQ(disc->buildGeometry(0.0f, 3.1415927f, mesh), 0);
    EXPECT_EQ(mesh.vertices.size(), 21u);
    EXPECT_FLOAT_EQ(mesh.radius, 3.0f);
}

TEST_F(MeshBuilderTest, BadInputGetsAClearResultAndALogLine)
{
    MeshGeometry mesh;
    auto empty = makeBuilder();
    EXPECT_EQ(empty->buildGeometry(0.0f, 1.0f, mesh), -1);
    EXPECT_EQ(empty->getLastError(), -1);

    auto outOfRange = makeBuilder();
    material(*outOfRange, "M");
    vertex(*outOfRange, 0, 0, 0);
    vertex(*outOfRange, 1, 0, 0);
    // Vertex 2 does not exist. The face is dropped with a line of its own, which leaves no faces
    // at all; that is the second line, and the reason the build fails.
    outOfRange->addFace(0, 1, 2, 0);
    EXPECT_EQ(outOfRange->buildGeometry(0.0f, 1.0f, mesh), -1);
    EXPECT_TRUE(logged("-1 Error: Finalize: face 0 names vertex 2 of 2"));
    EXPECT_TRUE(logged("-1 Error: Finalize: the builder has no faces to make a mesh of"));

    // Not-a-number positions and faces without area make a mesh without NaN normals.
    auto odd = makeBuilder();
    material(*odd, "M");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vertex(*odd, nan, 0, 0);
    vertex(*odd, 1, 0, 0);
    vertex(*odd, 0, 1, 0);
    vertex(*odd, 2, 0, 0);
    odd->addFace(0, 1, 2, 0);
    // A face that names vertex 1 twice has no area, so its cross product is zero, and normalising
    // a zero vector does not give a finite result. The face before it brings in NaN through vertex
    // 0. Both must be caught before they reach the mesh.
    odd->addFace(1, 1, 3, 0);
    for (float angle : {1.0f, 3.1415927f}) {
        ASSERT_EQ(odd->buildGeometry(0.0f, angle, mesh), 0);
        for (const D3DVERTEX& v : mesh.vertices)
            EXPECT_FALSE(std::isnan(v.nx) || std::isnan(v.ny) || std::isnan(v.nz));
    }
    EXPECT_TRUE(logged("-1 Warning: Finalize: 1 vertex positions are not numbers"));

    // 16-bit indices reach 65535 vertices: negative shorts are the upper half.
    auto large = makeBuilder();
    material(*large, "M");
    for (int i = 0; i < 65536; ++i)
        vertex(*large, float(i), float(i % 7), 0);
    // As a short, -1 has the bits of 65535, the last vertex here, so the face itself is valid. The
    // build fails only because 65536 vertices are one more than the limit.
    large->addFace(-1, 0, 1, 0);
    EXPECT_EQ(large->getFaces()[0].vertex[0], 65535);
    EXPECT_EQ(large->buildGeometry(0.0f, 3.1415927f, mesh), -1);
    EXPECT_TRUE(logged("-1 Error: Finalize: 65536 vertices are more than a mesh's 16-bit indices reach"));
}

}  // namespace
