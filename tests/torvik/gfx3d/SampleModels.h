// The sample X models of the test data as builder vertices and faces, read by Assimp (a
// test-only peer): every mesh of a model in one list, with identical vertices joined so that
// neighbouring faces share their corners. Only models within the 16-bit index range are kept.
#pragma once

#include "TestSupport.h"
#include "gfx3d/MeshFinalize.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <string>
#include <vector>

namespace gfx3dtest {

struct SampleModel {
    std::string name;
    std::vector<BuilderVertex> vertices;
    std::vector<BuilderFace> faces;
};

inline const char* const sampleModelNames[] = {"x/dxsdk/tiger.x", "x/dxsdk/sphere.x", "x/dxsdk/sphere0.x",
    "x/dxsdk/heli.x", "x/dxsdk/cube_on_plane.x", "x/dxsdk/airplane/airplane 2.x", "x/assimp/test.x",
    "x/assimp/test_cube_text.x", "x/assimp/fromtruespace_bin32.x", "x/assimp/anim_test.x"};

// The model of the file at `path`, called `name`; no faces when Assimp cannot read it (the
// benchmarks read the models with this too).
inline SampleModel loadModelFile(const std::string& path, const std::string& name)
{
    SampleModel model;
    model.name = name;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(
        path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_PreTransformVertices);
    if (!scene)
        return model;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        const std::size_t base = model.vertices.size();
        if (base + mesh->mNumVertices > 65535)
            break;
        for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
            BuilderVertex v;
            v.position = {mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z};
            if (mesh->HasTextureCoords(0))
                v.u = mesh->mTextureCoords[0][i].x, v.v = mesh->mTextureCoords[0][i].y;
            model.vertices.push_back(v);
        }
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            if (mesh->mFaces[f].mNumIndices != 3)
                continue;
            BuilderFace face;
            for (int c = 0; c < 3; ++c)
                face.vertex[c] = static_cast<std::uint16_t>(base + mesh->mFaces[f].mIndices[c]);
            face.material = static_cast<int>(mesh->mMaterialIndex);
            model.faces.push_back(face);
        }
    }
    return model;
}

// The model at `relative` in the test data.
inline SampleModel loadSampleModel(const std::string& relative)
{
    return loadModelFile(testsupport::testData(relative).string(), relative);
}

}  // namespace gfx3dtest
