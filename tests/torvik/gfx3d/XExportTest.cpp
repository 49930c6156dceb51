// Writing meshes as text X files: the exact text of a one-triangle mesh, the material list closing also when
// the last material has no faces, and Assimp reading our files back with the same vertices and faces.
#include "Screen3DFixture.h"
#include "torvik/Mesh.h"
#include "torvik/MeshBuilder.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

namespace {

// Builds small meshes with a MeshBuilder, saves them as text X files and checks the result in two
// ways: character by character against a fixed text, and by letting Assimp parse it and comparing
// positions corner by corner. The fixture opens the screen, makes a new builder for each test and
// keeps the finished meshes until TearDown. Vertices and faces go into the builder first, then
// finish() turns them into a mesh.
constexpr float pi = std::numbers::pi_v<float>;

// The material appears as Material0, after its index, although triangle() calls it Grey. The zeros
// after its colour are the power, specular and emissive values that grey() leaves unset.
const char* const oneTriangle = "xof 0303txt 0032\n"
                                "\n"
                                "Header {\n"
                                " 1;\n"
                                " 0;\n"
                                " 1;\n"
                                "}\n"
                                "\n"
                                "Material Material0 {\n"
                                " 0.5;0.5;0.5;1.0;;\n"
                                " 0;\n"
                                " 0;0;0;;\n"
                                " 0;0;0;;\n"
                                " }\n"
                                "\n"
                                "Frame {\n"
                                "\n"
                                "  Mesh {\n"
                                "    3;\n"
                                "    0;0;0;,\n"
                                "    1;0;0;,\n"
                                "    0;1;0;;\n"
                                "    1;\n"
                                "    3;0,1,2;;\n"
                                "\n"
                                "    MeshMaterialList {\n"
                                "      1;\n"
                                "      1;\n"
                                "      0;\n"
                                "      { Material0 }\n"
                                "    }\n"
                                "    MeshTextureCoords {\n"
                                "      3;\n"
                                "      0;0;,\n"
                                "      1;0;,\n"
                                "      0;1;;\n"
                                "    }\n"
                                "  }\n"
                                "}\n"
                                "\n";

D3DMATERIAL grey(float level)
{
    D3DMATERIAL record{};
    record.dwSize = sizeof record;
    record.diffuse = {level, level, level, 1.0f};
    record.ambient = record.diffuse;
    return record;
}

class XExportTest : public gfx3dtest::Screen3DFixture {
protected:
    void SetUp() override
    {
        Screen3DFixture::SetUp();
        ASSERT_NE(openScreen3D(), nullptr);
        builder = newMeshBuilder();
    }
    // Meshes and builder are released before the base fixture takes its turn, in the reverse of
    // the order in which they were made.
    void TearDown() override
    {
        for (Mesh* mesh : meshes)
            mesh->release();
        builder->release();
        Screen3DFixture::TearDown();
    }

    // Vertices are numbered from 0 in the order of these calls, and addFace refers to them by that
    // number.
    void vertex(float x, float y, float z, float u, float v)
    {
        const Vector3D p(x, y, z);
        const float uv[2] = {u, v};
        builder->addVertex(&p, uv);
    }

    // The mesh is kept for TearDown to release, so tests must not release it themselves. A null
    // result is passed on for the test to check.
    Mesh* finish()
    {
        Mesh* mesh = builder->finalize(-1.0f, pi);
        if (mesh)
            meshes.push_back(mesh);
        return mesh;
    }

    Mesh* triangle()
    {
        const D3DMATERIAL record = grey(0.5f);
        builder->addMaterial("Grey", &record, nullptr, 1);
        vertex(0, 0, 0, 0, 0);
        vertex(1, 0, 0, 1, 0);
        vertex(0, 1, 0, 0, 1);
        builder->addFace(0, 1, 2, 0);
        return finish();
    }

    MeshBuilder* builder = nullptr;
    std::vector<Mesh*> meshes;
};

TEST_F(XExportTest, OneTriangleIsWrittenExactly)
{
    Mesh* mesh = triangle();
    ASSERT_NE(mesh, nullptr);
    std::ostringstream out;
    EXPECT_EQ(mesh->saveX(out), 0);
    EXPECT_EQ(out.str(), oneTriangle);
    // The stream stays in fixed notation after saving, which also affects whatever a caller writes
    // to it next. The classic locale matters because it writes a decimal point and no digit
    // grouping, while commas separate entries in the X format.
    EXPECT_TRUE(out.flags() & std::ios::fixed);
    EXPECT_EQ(out.rdbuf()->getloc(), std::locale::classic());
}

TEST_F(XExportTest, AssimpReadsOurFilesBackWithTheSameVerticesAndFaces)
{
    // Two materials, the second without faces, and a quad with awkward numbers.
    const D3DMATERIAL red = grey(0.25f), idle = grey(0.75f);
    builder->addMaterial("Red", &red, nullptr, 1);
    builder->addMaterial("Idle", &idle, nullptr, 1);
    vertex(-1.5f, 0.125f, 2, 0, 0);
    // Default stream formatting would write values such as 1e-7 and 1234567 with an exponent.
    vertex(1e-7f, 0.125f, 2, 1, 0);
    vertex(1e6f, 3.25f, -2, 1, 1);
    vertex(-1.5f, 3.25f, 1234567, 0, 1);
    // Both faces use material 0, which leaves material 1 without any.
    builder->addFace(0, 1, 2, 0);
    builder->addFace(0, 2, 3, 0);
    Mesh* mesh = finish();
    ASSERT_NE(mesh, nullptr);

    int vertexCount = 0, faceCount = 0;
    // The first call passes no arrays and only fetches the counts; the second fills vectors of
    // that size. The comparison thus uses the mesh as finalized, not the builder's input.
    mesh->getData(nullptr, &vertexCount, nullptr, &faceCount, nullptr, nullptr);
    std::vector<MeshVertexData> vertices(vertexCount);
    std::vector<MeshFaceData> faces(faceCount);
    mesh->getData(vertices.data(), nullptr, faces.data(), nullptr, nullptr, nullptr);

    std::ostringstream out;
    mesh->saveX(out);
    const std::string text = out.str();
    EXPECT_NE(text.find("      0;\n      { Material0 }\n      { Material1 }\n"), std::string::npos) << text;

    Assimp::Importer importer;
    // Text in memory has no file name, so the "x" hint picks the format. Assimp gives each face
    // corner its own vertex, 6 for two triangles, and joining identical ones brings back the
    // shared vertices. The importer owns the scene and must outlive its use.
    const aiScene* scene
        = importer.ReadFileFromMemory(text.data(), text.size(), aiProcess_JoinIdenticalVertices, "x");
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    // Assimp splits meshes by material, and the one without faces yields no mesh.
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh* read = scene->mMeshes[0];
    ASSERT_EQ(read->mNumVertices, static_cast<unsigned>(vertexCount));
    ASSERT_EQ(read->mNumFaces, static_cast<unsigned>(faceCount));
    // Assimp makes the file's left-handed space right-handed: z negated, winding reversed.
    for (int f = 0; f < faceCount; ++f) {
        const aiFace& face = read->mFaces[f];
        ASSERT_EQ(face.mNumIndices, 3u);
        for (int c = 0; c < 3; ++c) {
            // Taking corner 2 - c undoes the reversed winding: our corner 0 is Assimp's corner 2.
            const aiVector3D& p = read->mVertices[face.mIndices[2 - c]];
            const MeshVertexData& v = vertices[faces[f].index[c]];
            // The tolerance grows with the value: about 1e-5 near zero, but about 12 at 1234567.
            EXPECT_NEAR(p.x, v.x, 1e-5f * (1 + std::abs(v.x)));
            EXPECT_NEAR(p.y, v.y, 1e-5f * (1 + std::abs(v.y)));
            EXPECT_NEAR(-p.z, v.z, 1e-5f * (1 + std::abs(v.z)));
        }
    }
}

}  // namespace
