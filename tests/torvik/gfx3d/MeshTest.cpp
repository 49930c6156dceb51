// Meshes from the builder: what finalising hands the mesh (arrays, materials, per-material
// vertex buffers), the ready-made shapes, drawing (directly, batched, billboards), frame
// animation, the transforms, getData, collisions with the placement rule, and reading a mesh
// back into a builder.
#include "torvik/Mesh.h"
#include "Screen3DFixture.h"
#include "gfx3d/MeshBuilderImpl.h"
#include "gfx3d/MeshImpl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

namespace {

// Checks the torvik mesh classes on a live 3D screen. A builder takes vertices, faces and
// materials, or makes a whole shape, and hands back a mesh whose geometry, matrix and materials
// the tests then read through the implementation classes. The fixture opens the screen first,
// because finalising returns null without one, and it owns the shared builder and the list of
// meshes to release. Expected values are mostly worked out by hand, so changing a size, position
// or duration means recomputing the numbers that follow from it.
constexpr float pi = 3.1415927f;

class MeshTest : public gfx3dtest::Screen3DFixture {
protected:
    // The base fixture comes up before the screen is opened, and the builder is made last.
    // TearDown undoes this in reverse: meshes, then the builder, then the base.
    void SetUp() override
    {
        Screen3DFixture::SetUp();
        screen = openScreen3D();
        ASSERT_NE(screen, nullptr);
        builder = static_cast<MeshBuilderImpl*>(newMeshBuilder());
    }
    void TearDown() override
    {
        for (Mesh* mesh : meshes)
            mesh->release();
        builder->release();
        Screen3DFixture::TearDown();
    }

    // Registers a mesh for release in TearDown, so a test that stops early at an ASSERT still
    // gives it back. A null mesh is not stored but is returned as null, which lets the caller
    // assert on it.
    MeshImpl* keep(Mesh* mesh)
    {
        if (mesh)
            meshes.push_back(mesh);
        return static_cast<MeshImpl*>(mesh);
    }

    // Uses a builder of its own, so the shared one stays empty for the test. That builder is
    // released before the mesh is used, so the mesh has to stand without it. The default edge of 1
    // gives a half edge of 0.5, on which the collision distances rest.
    MeshImpl* cube(float size = 1.0f)
    {
        auto* b = static_cast<MeshBuilderImpl*>(newMeshBuilder());
        MeshImpl* mesh = keep(b->makeCube(getColor(255, 255, 255), size));
        b->release();
        return mesh;
    }

    // Makes a material that differs from others only in its diffuse red, so a test can tell from
    // the red value which frame it has read back.
    IDirect3DMaterial3* d3dMaterial(float red)
    {
        IDirect3DMaterial3* material = nullptr;
        EXPECT_EQ(screen->getDirect3D()->CreateMaterial(&material, nullptr), D3D_OK);
        D3DMATERIAL record{};
        record.dwSize = sizeof record;
        record.diffuse.r = red;
        material->SetMaterial(&record);
        return material;
    }

    Screen3DImpl* screen = nullptr;
    MeshBuilderImpl* builder = nullptr;
    // Meshes passed through keep(); TearDown releases each entry once, so a test must not release
    // a kept mesh itself.
    std::vector<Mesh*> meshes;
};

TEST_F(MeshTest, FinalisingAndTheReadyMadeShapes)
{
    MeshImpl* box = cube(2.0f);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTypeName(), std::string("Mesh"));
    int vertices = 0, faces = 0, materials = 0;
    EXPECT_EQ(box->getData(nullptr, &vertices, nullptr, &faces, nullptr, &materials), 0);
    EXPECT_EQ(vertices, 8);
    EXPECT_EQ(faces, 12);
    EXPECT_EQ(materials, 1);
    EXPECT_EQ(box->materialAt(0).getName(), "Plain");
    EXPECT_EQ(box->materialAt(0).getBufferVertexCount(), 8);
    // The radius reaches from the centre to a corner: with edge 2 the corner is (1, 1, 1), at
    // distance sqrt(3).
    EXPECT_FLOAT_EQ(box->getRadius(), std::sqrt(3.0f));
    EXPECT_TRUE(logged(" Info: Created Material."));

    Vector3D at(1, 2, 3);
    MeshImpl* outside = keep(builder->makeSphere(&at, 2.0f, nullptr, 0));
    MeshImpl* inside = keep(builder->makeSphere(&at, 2.0f, nullptr, 1));
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->getVertices().size(), 138u);
    ASSERT_EQ(inside->getIndices().size(), 768u);
    // The sphere seen from inside has the first two indices of each triangle exchanged and the
    // third kept, which reverses the winding. The 768 indices make 256 triangles.
    for (std::size_t t = 0; t < 768; t += 3) {
        EXPECT_EQ(inside->getIndices()[t], outside->getIndices()[t + 1]);
        EXPECT_EQ(inside->getIndices()[t + 2], outside->getIndices()[t + 2]);
    }
    // One element is enough because these shapes have a single material; getData gets no capacity,
    // so the array must hold them all.
    MeshMaterialData glow[1], plain[1];
    inside->getData(nullptr, nullptr, nullptr, nullptr, glow, nullptr);
    outside->getData(nullptr, nullptr, nullptr, nullptr, plain, nullptr);
    EXPECT_EQ(glow[0].emissive.r, 1.0f);
    EXPECT_EQ(plain[0].emissive.r, 0.0f);
    EXPECT_EQ(plain[0].diffuse.g, 1.0f);
    // The centre passed to makeSphere ends up in the translation row of the matrix: y = 2 here,
    // and z = 3 in _43 for the disc below.
    EXPECT_EQ(inside->getMatrix()._42, 2.0f);
    EXPECT_EQ(inside->getRadius(), 2.0f);

    MeshImpl* disc = keep(builder->makeBillboardDisc(&at, 1.5f, 255, 128, 0));
    ASSERT_NE(disc, nullptr);
    EXPECT_TRUE(disc->isBillboardMesh());
    EXPECT_EQ(disc->getVertices().size(), 21u);
    EXPECT_EQ(disc->getMatrix()._43, 3.0f);
    EXPECT_EQ(disc->materialAt(0).getName(), "BILLBOARDMATERIAL");
}

TEST_F(MeshTest, WithoutA3DScreenNothingIsMadeAndTheErrorStays)
{
    // Closing the console takes the 3D screen away, while the fixture's own builder stays alive
    // for TearDown.
    DestroyConsole(getConsole());
    auto* b = static_cast<MeshBuilderImpl*>(newMeshBuilder());
    const Vector3D p(0, 0, 0);
    b->addVertex(&p, nullptr);
    b->addFace(0, 0, 5, 0);
    EXPECT_EQ(b->finalize(0.0f, pi), nullptr);
    // The face names vertex 5 although only vertex 0 exists, which sets the error to -1 when there
    // is a screen. The 0 here shows that the missing screen is noticed before the faces are
    // checked.
    EXPECT_EQ(b->getLastError(), 0);
    EXPECT_EQ(b->makeSphere(&p, 1.0f, nullptr, 0), nullptr);
    b->release();
}

TEST_F(MeshTest, BadFacesGiveNoMesh)
{
    const Vector3D p(0, 0, 0);
    builder->addVertex(&p, nullptr);
    builder->addFace(0, 0, 5, 0);
    EXPECT_EQ(builder->finalize(0.0f, pi), nullptr);
    EXPECT_EQ(builder->getLastError(), -1);
}

TEST_F(MeshTest, EachMaterialBuffersTheVerticesItUses)
{
    std::vector<D3DVERTEX> vertices(10);
    for (int i = 0; i < 10; ++i)
        vertices[i].x = float(i);
    // Local numbers are given in order of first appearance: 5 becomes 0, 2 becomes 1, 7 becomes 2
    // and 9 becomes 3. The repeated 5 and 2 reuse their numbers, so six indices need four buffered
    // vertices.
    const std::uint16_t range[] = {5, 2, 5, 7, 2, 9};
    MeshMaterial material("M", 1, nullptr, 1);
    ASSERT_EQ(material.buildVertexBuffer(vertices, range, 6, screen->getDirect3D(), true), 0);
    EXPECT_EQ(material.getBufferVertexCount(), 4);
    EXPECT_EQ(material.getLocalIndices(), (std::vector<std::uint16_t>{0, 1, 0, 2, 1, 3}));
}

TEST_F(MeshTest, FramesAnimateAndFramesWithoutTimeAreSkipped)
{
    MeshMaterial material("Blink", 3, nullptr, 1);
    material.addFrame(d3dMaterial(0.1f), 0.5f);
    material.addFrame(d3dMaterial(0.2f), 0.5f);
    material.addFrame(d3dMaterial(0.3f), 1.0f);
    // A null material is refused and adds no time, so the cycle stays at 0.5 + 0.5 + 1.0 = 2
    // seconds.
    EXPECT_EQ(material.addFrame(nullptr, 1.0f), -1);
    struct Step {
        float seconds;
        int frame;
        float left;
    };
    // The steps add up: 0.2, 0.6, 1.6, then 2.6, which wraps to 0.6 in frame 1 with 0.4 left. The
    // last step is 1000 whole cycles plus 0.05, so the frame stays and 0.35 is left. A float near
    // 2000 is only exact to about 1e-4, hence the tolerance of 1e-3.
    for (Step step : {Step{0.2f, 0, 0.3f}, Step{0.4f, 1, 0.4f}, Step{1.0f, 2, 0.4f}, Step{1.0f, 1, 0.4f},
             Step{2000.05f, 1, 0.35f}}) {
        material.advance(step.seconds);
        EXPECT_EQ(material.getCurrentFrame(), step.frame) << step.seconds;
        EXPECT_NEAR(material.getTimeLeft(), step.left, 1e-3f) << step.seconds;
    }
    D3DMATERIAL record{};
    ASSERT_EQ(material.getFrameData(&record, 1), 0);
    EXPECT_FLOAT_EQ(record.diffuse.r, 0.2f);
    EXPECT_EQ(material.getFrameData(&record, 3), -1);

    MeshMaterial still("Still", 2, nullptr, 1);
    still.addFrame(d3dMaterial(0.0f), 0.0f);
    still.addFrame(d3dMaterial(0.0f), -1.0f);
    // No frame has a positive duration, so there is nothing to use up the time; advance has to
    // return and stay on frame 0.
    still.advance(5.0f);
    EXPECT_EQ(still.getCurrentFrame(), 0);
    MeshMaterial gaps("Gaps", 3, nullptr, 1);
    gaps.addFrame(d3dMaterial(0.0f), 1.0f);
    gaps.addFrame(d3dMaterial(0.0f), 0.0f);
    gaps.addFrame(d3dMaterial(0.0f), 1.0f);
    // Frame 0 uses up 1.0 of the 1.5 seconds, frame 1 has no time and is passed over, and the
    // remaining 0.5 falls into frame 2.
    gaps.advance(1.5f);
    EXPECT_EQ(gaps.getCurrentFrame(), 2);
}

TEST_F(MeshTest, Transforms)
{
    MeshImpl* box = cube();
    ASSERT_NE(box, nullptr);
    box->rotate(0.3f, -1.0f, 2.0f);
    box->setPosition(4, 5, 6);
    Matrix3D before = box->getMatrix();
    // A rotation by zero must leave the matrix identical bit for bit, not merely close.
    box->rotate(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(std::memcmp(&before, &box->getMatrix(), sizeof before), 0);
    box->rotate(0.0f, 0.7f, 0.0f);
    EXPECT_EQ(box->getMatrix()._41, 4.0f);
    // The new rotation stands on the left, so it acts before the existing matrix, about the mesh's
    // own axes, and the translation row keeps its 4, 5, 6. The comparison is bitwise, so the order
    // of the arithmetic matters too.
    Matrix3D expected = multiply(rotationY(0.7f), before);
    EXPECT_EQ(std::memcmp(&expected, &box->getMatrix(), sizeof expected), 0);

    MeshImpl* other = cube();
    other->setPosition(1, 0, 0);
    // scale() multiplies the translation as well, moving x from 1 to 2, and also records the
    // factor. The move after it is added unscaled.
    other->scale(2.0f);
    EXPECT_EQ(other->getMatrix()._41, 2.0f);
    EXPECT_EQ(other->getScaleFactor(), 2.0f);
    other->move(1, 1, 1);
    EXPECT_EQ(other->getMatrix()._42, 1.0f);
    other->copyTransform(box);
    EXPECT_EQ(std::memcmp(&box->getMatrix(), &other->getMatrix(), sizeof(Matrix3D)), 0);
    // copyTransform takes over the matrix only; the scale factor of the receiving mesh stays at 2.
    EXPECT_EQ(other->getScaleFactor(), 2.0f);
    other->copyTransform(nullptr);
    // Forward is the third row of the matrix and up the second, each multiplied by the length
    // asked for.
    Vector3D forward = box->getForward(2.0f);
    EXPECT_EQ(forward.x, 2.0f * box->getMatrix()._31);
    Vector3D up = box->getUp(3.0f);
    EXPECT_EQ(up.y, 3.0f * box->getMatrix()._22);
    EXPECT_EQ(other->setRadius(9.0f), 0);
    EXPECT_EQ(other->getRadius(), 9.0f);
}

TEST_F(MeshTest, GetDataHandsOutVerticesFacesAndMaterials)
{
    D3DMATERIAL red{};
    red.diffuse.r = 1.0f;
    red.power = 3.0f;
    D3DMATERIAL blue{};
    blue.diffuse.b = 1.0f;
    builder->addMaterial("Red", &red, nullptr, 1);
    builder->addMaterial("Blue", &blue, nullptr, 1);
    builder->addMaterial("Unused", &blue, nullptr, 1);
    for (int i = 0; i < 4; ++i) {
        const Vector3D p(float(i & 1), float(i >> 1), 0);
        const float uv[2] = {0.25f * i, 0.5f};
        builder->addVertex(&p, uv);
    }
    // The first face gets material 1 and the second material 0, so sorting by material swaps them;
    // without that swap the order checks below would prove nothing.
    builder->addFace(0, 1, 2, 1);
    builder->addFace(1, 3, 2, 0);
    MeshImpl* mesh = keep(builder->finalize(0.0f, pi));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getData(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    int vertexCount = 0, faceCount = 0, materialCount = 0;
    mesh->getData(nullptr, &vertexCount, nullptr, &faceCount, nullptr, &materialCount);
    ASSERT_EQ(vertexCount, 4);
    ASSERT_EQ(faceCount, 2);
    // A material that no face uses still counts and keeps its place.
    ASSERT_EQ(materialCount, 3);
    std::vector<MeshVertexData> vertices(4);
    std::vector<MeshFaceData> faces(2);
    std::vector<MeshMaterialData> materials(3);
    // The counts are fetched first to size the arrays, then a second call fills them; a null
    // argument skips that part.
    mesh->getData(vertices.data(), nullptr, faces.data(), nullptr, materials.data(), nullptr);
    EXPECT_EQ(vertices[3].x, 1.0f);
    EXPECT_EQ(vertices[3].tu, 0.75f);
    // Material 0 comes first in the index array.
    EXPECT_EQ(faces[0].material, 0);
    EXPECT_EQ(faces[0].index[1], 3);
    EXPECT_EQ(faces[1].material, 1);
    EXPECT_EQ(materials[0].diffuse.r, 1.0f);
    EXPECT_EQ(materials[0].power, 3.0f);
    EXPECT_EQ(materials[1].diffuse.b, 1.0f);

    // Read back into a builder, the mesh comes out the same, placed by its matrix.
    mesh->setPosition(10, 0, 0);
    MeshBuilder* copy = newMeshBuilder(static_cast<const Mesh*>(mesh));
    auto* read = static_cast<MeshBuilderImpl*>(copy);
    ASSERT_EQ(read->getVertexCount(), 4);
    // Vertex 1 lies at x = 1 in the mesh, and the matrix moves it by 10.
    EXPECT_EQ(read->getVertices()[1].position.x, 11.0f);
    ASSERT_EQ(read->getFaces().size(), 2u);
    EXPECT_EQ(read->getFaces()[0].materialName, "Red");
    EXPECT_EQ(read->getMaterials()[1].name, "Blue");
    MeshImpl* again = keep(read->finalize(0.0f, pi));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getIndices(), mesh->getIndices());
    copy->release();
}

TEST_F(MeshTest, CollisionsFollowThePlacements)
{
    MeshImpl* a = cube();
    MeshImpl* b = cube();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    b->setPosition(0.9f, 0, 0);
    // Both cubes reach 0.5 along x, so they meet up to a distance of 1.0: 0.9 hits and 1.1 misses.
    EXPECT_EQ(a->collide(b, nullptr), 1);
    b->setPosition(1.1f, 0, 0);
    EXPECT_EQ(a->collide(b, nullptr), 0);
    // Turned by 45 degrees, b reaches sqrt(0.5) along x.
    b->rotate(0, 0, pi / 4);
    EXPECT_EQ(a->collide(b, nullptr), 1);
    // The limit is now 0.5 + 0.707 = 1.207, which is why 1.1 hit after the turn and 1.3 misses.
    b->setPosition(1.3f, 0, 0);
    EXPECT_EQ(a->collide(b, nullptr), 0);
    // The scale factor counts on top of the matrix: scaled by 2, b reaches 2 * 2 * 0.5 = 2.
    MeshImpl* c = cube();
    c->scale(2.0f);
    // The position is set after scaling, since scale() would have multiplied it. The limit is 0.5
    // + 2 = 2.5, between 2.4 and 2.6.
    c->setPosition(2.4f, 0, 0);
    EXPECT_EQ(a->collide(c, nullptr), 1);
    c->setPosition(2.6f, 0, 0);
    EXPECT_EQ(a->collide(c, nullptr), 0);
    // With an explicit placement, this mesh sits at the origin.
    a->setPosition(100, 0, 0);
    Placement near{identityMatrix, 1.0f};
    near.matrix._41 = 0.5f;
    // The placement replaces b's own position of 1.3 by 0.5, and a counts as being at 0 despite
    // its 100. With collideAt, a's real placement is used and the two are far apart.
    EXPECT_EQ(a->collide(b, &near), 1);
    EXPECT_EQ(a->collideAt(&a->getPlacement(), b, &near), 0);
    EXPECT_EQ(a->collide(nullptr, nullptr), -1);
}

TEST_F(MeshTest, DrawingDirectlyAndInTheBatch)
{
    Camera* camera = newCamera();
    ASSERT_NE(camera, nullptr);
    camera->setPosition(0, 0, -4);
    ASSERT_EQ(camera->activate(), D3D_OK);
    screen->setAmbient(0xFFFFFF);
    MeshImpl* box = cube(1.5f);
    ASSERT_NE(box, nullptr);
    box->rotate(0.4f, 0.6f, 0);

    // Reads the middle pixel afresh at each call, where the box at the origin appears; 0 is the
    // cleared background.
    auto centre = [&] { return backBuffer()[(height / 2) * width + width / 2]; };
    screen->beginScene();
    screen->clearViewport(camera);
    EXPECT_EQ(box->render(nullptr), 0);
    screen->endScene();
    EXPECT_NE(centre(), 0);
    EXPECT_EQ(renderState(D3DRENDERSTATE_SHADEMODE), DWORD(D3DSHADE_FLAT));

    // Batched, nothing is drawn before the flush.
    screen->beginScene();
    // The clear also wipes the box of the first scene, without which the centre could not read 0
    // before the flush.
    screen->clearViewport(camera);
    screen->beginBatch();
    box->render(nullptr);
    EXPECT_EQ(centre(), 0);
    screen->flushBatch();
    screen->endScene();
    EXPECT_NE(centre(), 0);

    // A billboard without a camera is drawn with its own matrix; with one it turns to it.
    const Vector3D at(3, 0, 0);
    MeshImpl* disc = keep(builder->makeBillboardDisc(&at, 1.0f, 255, 255, 255));
    ASSERT_NE(disc, nullptr);
    // The turn gives the disc a matrix that differs from one facing the camera, so the two cases
    // can be told apart.
    disc->rotate(0.5f, 0, 0);
    screen->setCamera(nullptr);
    disc->applyWorldTransform(nullptr);
    D3DMATRIX world = transform(D3DTRANSFORMSTATE_WORLD);
    EXPECT_EQ(std::memcmp(&world, &disc->getMatrix(), sizeof world), 0);
    screen->setCamera(camera);
    disc->applyWorldTransform(nullptr);
    world = transform(D3DTRANSFORMSTATE_WORLD);
    // +z maps onto the direction to the camera, (-3, 0, -4) / 5.
    EXPECT_NEAR(world._31, -0.6f, 1e-5f);
    EXPECT_NEAR(world._33, -0.8f, 1e-5f);
    EXPECT_EQ(world._41, 3.0f);
    camera->release();
}

}  // namespace
