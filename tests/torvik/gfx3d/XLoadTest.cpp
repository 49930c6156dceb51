// Loading X files into one mesh: the triangulation order, several meshes in one builder,
// material names (unnamed ones per load, indexes past the list's own materials), matrices inside
// meshes against frame matrices, placement, textures through the cache, our own exports read back,
// and every sample file loaded (in agreement with Assimp's counts) or refused with its result.
#include "Screen3DFixture.h"
#include "TestSupport.h"
#include "gfx3d/MeshImpl.h"
#include "platform/xfile.h"
#include "torvik/Bitmaps.h"
#include "torvik/MeshBuilder.h"
#include "torvik/ResourceStream.h"
#include "torvik/Texture.h"
#include "torvik/XFile.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <vector>

namespace {

const std::string header = "xof 0303txt 0032\n";
const std::string material = "Material %s { 1;0;0;1;; 5; 1;1;1;; 0;0;0;; }\n";

class XLoadTest : public gfx3dtest::Screen3DFixture {
protected:
    void SetUp() override
    {
        Screen3DFixture::SetUp();
        ASSERT_NE(openScreen3D(), nullptr);
    }
    void TearDown() override
    {
        for (Mesh* mesh : meshes)
            mesh->release();
        Screen3DFixture::TearDown();
    }

    MeshImpl* load(const std::string& text, float scale = 1.0f)
    {
        testsupport::writeText("model.x", text);
        Mesh* mesh = nullptr;
        EXPECT_EQ(loadXFile("model.x", mesh, nullptr, scale, 1), 0);
        if (mesh)
            meshes.push_back(mesh);
        return static_cast<MeshImpl*>(mesh);
    }

    // The corners of every triangle as positions, in the mesh's order.
    static std::vector<std::vector<float>> corners(MeshImpl* mesh)
    {
        std::vector<std::vector<float>> out;
        const auto& v = mesh->getVertices();
        const auto& index = mesh->getIndices();
        for (std::size_t t = 0; t < index.size(); t += 3) {
            std::vector<float> triangle;
            for (int c = 0; c < 3; ++c)
                triangle.insert(triangle.end(), {v[index[t + c]].x, v[index[t + c]].y, v[index[t + c]].z});
            out.push_back(triangle);
        }
        return out;
    }

    std::vector<Mesh*> meshes;
};

std::string named(const std::string& name)
{
    std::string text = material;
    text.replace(text.find("%s"), 2, name);
    return text;
}

const std::string quad = "Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;; }\n";

TEST_F(XLoadTest, AFaceOfFourGivesTwoTrianglesInOrder)
{
    MeshImpl* mesh = load(header + quad);
    ASSERT_NE(mesh, nullptr);
    const std::vector<std::vector<float>> expected
        = {{0, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 1, 1, 0}};
    EXPECT_EQ(corners(mesh), expected);
    EXPECT_EQ(mesh->getVertices().size(), 4u);
}

TEST_F(XLoadTest, AllMeshesGoIntoOneWithTheirIndicesShifted)
{
    MeshImpl* mesh
        = load(header + "Frame { " + quad + " }\nMesh { 3; 5;0;0;, 6;0;0;, 5;1;0;; 1; 3;0,1,2;; }\n");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getVertices().size(), 7u);
    const auto triangles = corners(mesh);
    ASSERT_EQ(triangles.size(), 3u);
    EXPECT_EQ(triangles[2], (std::vector<float>{5, 0, 0, 6, 0, 0, 5, 1, 0}));
}

TEST_F(XLoadTest, MaterialsAreNamedAndChosenAsTheFileSays)
{
    // Faces 0 and 1 name the list's own materials (one inline without a name, one referenced);
    // face 2 indexes past them and takes the builder's third material, defined at the top.
    const std::string file = header + named("Top") + named("Second") + named("Third")
        + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 3; 3;0,1,2;, 3;0,2,1;, 3;1,0,2;;\n"
          " MeshMaterialList { 3; 3; 0, 1, 2;; Material { 0;0;1;1;; 1; 0;0;0;; 0;0;0;; } { Second } } }\n";
    for (int round = 0; round < 2; ++round) {
        MeshImpl* mesh = load(file);
        ASSERT_NE(mesh, nullptr);
        std::vector<std::string> names;
        for (int m = 0; m < mesh->getMaterialCount(); ++m)
            names.push_back(mesh->materialAt(m).getName());
        EXPECT_EQ(names, (std::vector<std::string>{"Top", "Second", "Third", "Mat0"}));
        std::vector<int> used;
        for (int m = 0; m < mesh->getMaterialCount(); ++m)
            used.push_back(mesh->getMaterialIndexCounts()[m] / 3);
        EXPECT_EQ(used, (std::vector<int>{0, 1, 1, 1}));
        D3DMATERIAL record{};
        mesh->materialAt(3).getFrameData(&record, 0);
        EXPECT_EQ(record.diffuse.b, 1.0f);
        EXPECT_EQ(record.ambient.b, 1.0f);
    }

    // Without a list of its own, a face falls into material 0.
    MeshImpl* plain = load(header + named("Only") + quad);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getMaterialIndexCounts()[0], 6);
}

TEST_F(XLoadTest, AMaterialRepeatedExactlyInEveryMeshIsAddedOnce)
{
    const std::string triangle
        = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; ";
    const std::string red = named("red"), darker = "Material red { 0.5;0;0;1;; 5; 1;1;1;; 0;0;0;; }\n";
    MeshImpl* same = load(header + triangle + red + "} }\n" + triangle + red + "} }\n");
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->getMaterialCount(), 1);
    EXPECT_EQ(same->getMaterialIndexCounts()[0], 6);
    EXPECT_FALSE(logged("-1 Error: Finalize: Double   Face <-> Material"));

    // Two different materials of one name stay two, each with the faces of its own list; a third
    // mesh repeating the second red uses it, and a reference by name reaches the first.
    MeshImpl* clash = load(header + triangle + red + "} }\n" + triangle + darker + "} }\n" + triangle + darker
        + "} }\n" + triangle + "{ red } } }\n");
    ASSERT_NE(clash, nullptr);
    ASSERT_EQ(clash->getMaterialCount(), 2);
    EXPECT_EQ(clash->materialAt(0).getName(), "red");
    EXPECT_EQ(clash->materialAt(1).getName(), "red#2");
    EXPECT_EQ(clash->getMaterialIndexCounts(), (std::vector<int>{6, 6}));
    D3DMATERIAL record{};
    clash->materialAt(1).getFrameData(&record, 0);
    EXPECT_EQ(record.diffuse.r, 0.5f);
    EXPECT_FALSE(logged("-1 Error: Finalize: Double   Face <-> Material"));
}

TEST_F(XLoadTest, MatricesInsideMeshesApplyAndFrameMatricesDoNot)
{
    const std::string shift = "FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }\n";
    const std::string twice = "FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }\n";
    MeshImpl* mesh = load(header + "Frame { " + shift + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
            + twice + shift + " } }\n",
        3.0f);
    ASSERT_NE(mesh, nullptr);
    // The last matrix applies first: ((p + (10, 0, 0)) * 2) * 3, the frame's own shift left out.
    EXPECT_EQ(corners(mesh)[0], (std::vector<float>{60, 0, 0, 66, 0, 0, 60, 6, 0}));
}

TEST_F(XLoadTest, TexturesComeThroughTheCache)
{
    // The tiger's skin is an 8-bit palette picture, which the cache reads as any BMP.
    std::filesystem::copy_file(testsupport::testData("x/dxsdk/tiger.x"), "tiger.x");
    std::filesystem::copy_file(testsupport::testData("x/dxsdk/tiger.bmp"), "tiger.bmp");
    TextureCache* cache = newTextureCache(newResourceStream(), 1);
    ASSERT_NE(cache, nullptr);
    Mesh* mesh = nullptr;
    ASSERT_EQ(loadXFile("tiger.x", mesh, cache, 1.0f, 1), 0);
    ASSERT_NE(mesh, nullptr);
    auto* tiger = static_cast<MeshImpl*>(mesh);
    ASSERT_GE(tiger->getMaterialCount(), 1);
    Texture* skin = tiger->materialAt(0).getTexture();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin, cache->getTexture("tiger.bmp"));
    ASSERT_EQ(skin->setLevel(0), 0);
    ASSERT_EQ(skin->getWidth(), 256);
    ASSERT_EQ(skin->getHeight(), 256);

    // Every texel is the file's palette colour of its index, up to the 16-bit format (both files
    // keep their rows bottom-up).
    const std::string file = testsupport::readText("tiger.bmp");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    ASSERT_EQ(bytes[28], 8);
    std::uint32_t offset;
    std::memcpy(&offset, bytes + 10, 4);
    std::ostringstream written;
    ASSERT_EQ(skin->writeImage(written, 1), 0);
    const std::string image = written.str();
    ASSERT_EQ(image.size(), 54u + 256 * 256 * 3);
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const std::uint8_t* entry = bytes + 54 + 4 * bytes[offset + y * 256 + x];
            const auto* texel = reinterpret_cast<const std::uint8_t*>(image.data()) + 54 + (y * 256 + x) * 3;
            for (int c = 0; c < 3; ++c)
                wrong += std::abs(int(texel[c]) - int(entry[c])) > 8;
        }
    EXPECT_EQ(wrong, 0);
    mesh->release();
    cache->release();
}

TEST_F(XLoadTest, OurExportsLoadBackTheSame)
{
    MeshBuilder* builder = newMeshBuilder();
    Vector3D at(1, 2, 3);
    Mesh* sphere = builder->makeSphere(&at, 2.0f, nullptr, 0);
    builder->release();
    ASSERT_NE(sphere, nullptr);
    meshes.push_back(sphere);
    std::ostringstream out;
    sphere->saveX(out);
    MeshImpl* back = load(out.str());
    ASSERT_NE(back, nullptr);
    auto* original = static_cast<MeshImpl*>(sphere);
    EXPECT_EQ(back->getVertices().size(), original->getVertices().size());
    EXPECT_EQ(back->getIndices(), original->getIndices());
    for (std::size_t i = 0; i < back->getVertices().size(); ++i)
        EXPECT_NEAR(back->getVertices()[i].y, original->getVertices()[i].y, 1e-4f);
}

TEST_F(XLoadTest, EverySampleLoadsOrIsRefusedAndAgreesWithAssimp)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::testData("x"))) {
        if (!entry.is_regular_file() || entry.path().extension() == ".bmp")
            continue;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        Mesh* mesh = reinterpret_cast<Mesh*>(1);
        const long result = loadXFile(path.c_str(), mesh, nullptr, 1.0f, 1);
        if (entry.path().filename() == "OV_GetNextToken") {
            EXPECT_NE(result, 0);
            EXPECT_EQ(mesh, reinterpret_cast<Mesh*>(1));
            continue;
        }
        // Its skin weights name a vertex far past the cube's 24.
        if (entry.path().filename() == "malformed_skinweights_oob.x") {
            EXPECT_EQ(result, DXFILEERR_BADFILE);
            EXPECT_EQ(mesh, reinterpret_cast<Mesh*>(1));
            continue;
        }
        ASSERT_EQ(result, 0);
        ASSERT_NE(mesh, nullptr);
        meshes.push_back(mesh);

        // Every vertex is used: no mesh went in twice (a frame referred to by an animation).
        auto* ours = static_cast<MeshImpl*>(mesh);
        std::vector<bool> used(ours->getVertices().size());
        for (const std::uint16_t index : ours->getIndices())
            used[index] = true;
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);

        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(
            path, aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals | aiProcess_Triangulate);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        unsigned faces = 0, vertices = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m)
            faces += scene->mMeshes[m]->mNumFaces, vertices += scene->mMeshes[m]->mNumVertices;
        EXPECT_EQ(ours->getIndices().size() / 3, faces);
        // Where the file's own normals are smooth, both sides share the same corners.
        const std::string file = entry.path().filename().string();
        if (file == "sphere.x" || file == "tiger.x" || file == "sphere0.x") {
            EXPECT_EQ(ours->getVertices().size(), vertices);
        }
    }
    // Each face lands in one material (heli.x names two different greys alike).
    EXPECT_FALSE(logged("Finalize: Double   Face <-> Material"));
}

TEST_F(XLoadTest, AFrameThatRefersToItselfIsRefused)
{
    testsupport::writeText("loop.x", header + "Frame Loop { { Loop } }\n");
    Mesh* mesh = reinterpret_cast<Mesh*>(1);
    EXPECT_EQ(loadXFile("loop.x", mesh, nullptr, 1.0f, 1), DXFILEERR_BADDATAREFERENCE);
    EXPECT_EQ(mesh, reinterpret_cast<Mesh*>(1));
    EXPECT_EQ(loadXFile("missing.x", mesh, nullptr, 1.0f, 1), DXFILEERR_FILENOTFOUND);
}

}  // namespace
