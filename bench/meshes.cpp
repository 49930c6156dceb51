// Finalising meshes (welding, vertex normals, merging, material grouping) side by side with
// Assimp's JoinIdenticalVertices | GenSmoothNormals on the same positions and triangles: the
// DirectX sample models sphere.x and tiger.x, and a latitude-longitude sphere of about 100 000
// triangles. Both sides smooth up to 175 degrees and weld only coincident positions. Assimp also
// loads the models (its scene gives both sides the same data); loading is not timed.
//
// Each data set runs in rounds that alternate which side goes first; "ours/peer" is the median
// over the rounds of our rate over Assimp's (above 1: we are faster), with the lowest and the
// highest round beside it.
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gfx3d/MeshFinalize.h"
#include "gfx3d/MeshShapes.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rounds = 9;
constexpr double goal = 1.0;
constexpr float smoothDegrees = 175.0f;
const float smoothAngle = smoothDegrees * 3.14159265358979f / 180.0f;
constexpr unsigned loadSteps = aiProcess_Triangulate | aiProcess_RemoveComponent;
constexpr unsigned peerSteps = aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals;

struct DataSet {
    std::string name;
    std::string bytes;
    std::string hint;
};

struct BuilderMesh {
    std::vector<BuilderVertex> vertices;
    std::vector<BuilderFace> faces;
};

template <typename Work> double secondsOf(Work work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Loads without timing; the model's own normals go, so Assimp computes them as we do.
const aiScene* load(Assimp::Importer& importer, const DataSet& data)
{
    importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS);
    importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, smoothDegrees);
    return importer.ReadFileFromMemory(data.bytes.data(), data.bytes.size(), loadSteps, data.hint.c_str());
}

std::vector<BuilderMesh> builderMeshesOf(const aiScene* scene)
{
    std::vector<BuilderMesh> meshes;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* source = scene->mMeshes[m];
        BuilderMesh mesh;
        for (unsigned i = 0; i < source->mNumVertices; ++i) {
            BuilderVertex v;
            const aiVector3D& p = source->mVertices[i];
            v.position = {p.x, p.y, p.z};
            if (source->HasTextureCoords(0))
                v.u = source->mTextureCoords[0][i].x, v.v = source->mTextureCoords[0][i].y;
            mesh.vertices.push_back(v);
        }
        for (unsigned f = 0; f < source->mNumFaces; ++f) {
            if (source->mFaces[f].mNumIndices != 3)
                continue;
            BuilderFace face;
            for (int k = 0; k < 3; ++k)
                face.vertex[k] = static_cast<std::uint16_t>(source->mFaces[f].mIndices[k]);
            mesh.faces.push_back(face);
        }
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

// The 100 000-triangle sphere as a PLY file with texture coordinates (Assimp keeps its
// vertices shared).
std::string sphereAsPly(int rings)
{
    std::vector<D3DVERTEX> vertices;
    std::vector<std::uint16_t> indices;
    generateSphere(1.0f, rings, vertices, indices);
    std::ostringstream out;
    out.precision(9);
    out << "ply\nformat ascii 1.0\nelement vertex " << vertices.size()
        << "\nproperty float x\nproperty float y\nproperty float z\nproperty float s\nproperty float t\n"
        << "element face " << indices.size() / 3 << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const D3DVERTEX& v : vertices)
        out << v.x << ' ' << v.y << ' ' << v.z << ' ' << v.tu << ' ' << v.tv << '\n';
    for (std::size_t i = 0; i < indices.size(); i += 3)
        out << "3 " << indices[i] << ' ' << indices[i + 1] << ' ' << indices[i + 2] << '\n';
    return out.str();
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool compare(const DataSet& data)
{
    Assimp::Importer reference;
    const aiScene* scene = load(reference, data);
    if (!scene) {
        std::printf("%-24s Assimp could not load it: %s\n", data.name.c_str(), reference.GetErrorString());
        return false;
    }
    const std::vector<BuilderMesh> meshes = builderMeshesOf(scene);
    std::size_t triangles = 0, vertices = 0;
    for (const BuilderMesh& mesh : meshes)
        triangles += mesh.faces.size();
    const std::vector<BuilderMaterial> materials(1, BuilderMaterial{"All", {}, {}, nullptr, 1});

    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        std::vector<BuilderMesh> work = meshes;
        Assimp::Importer importer;
        load(importer, data);
        double ours = 0.0, peer = 0.0;
        auto runOurs = [&] {
            ours = secondsOf([&] {
                vertices = 0;
                for (BuilderMesh& mesh : work) {
                    MeshGeometry geometry;
                    finalizeGeometry(mesh.vertices, mesh.faces, materials, 0.0f, smoothAngle, geometry);
                    vertices += geometry.vertices.size();
                }
            });
        };
        auto runPeer = [&] { peer = secondsOf([&] { importer.ApplyPostProcessing(peerSteps); }); };
        if (round % 2) {
            runPeer();
            runOurs();
        } else {
            runOurs();
            runPeer();
        }
        ratios.push_back(peer / ours);
    }
    double ratio = median(ratios);
    std::printf("%-24s %7zu triangles -> %6zu vertices  ours/peer %5.2f (rounds %4.2f-%4.2f)  goal %.1f %s\n",
        data.name.c_str(), triangles, vertices, ratio, *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), goal, ratio >= goal ? "met" : "NOT MET");
    return ratio >= goal;
}

}  // namespace

int main()
{
    const std::string models = TORVIK_BENCH_DATA "/x/dxsdk/";
    const DataSet sets[] = {
        {"sphere.x", fileBytes(models + "sphere.x"), "x"},
        {"tiger.x", fileBytes(models + "tiger.x"), "x"},
        {"sphere, 159 rings", sphereAsPly(159), "ply"},
    };
    std::printf("Finalising (weld 0, smoothing 175 degrees) beside Assimp's JoinIdenticalVertices | "
                "GenSmoothNormals, median of %d rounds\n",
        rounds);
    bool allMet = true;
    for (const DataSet& data : sets)
        allMet = compare(data) && allMet;
    std::printf("%s\n", allMet ? "All goals met." : "Some goals NOT MET.");
    return 0;
}
