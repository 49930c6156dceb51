// The oriented copy's hierarchy search against the plain algorithm that tests every other face
// with every line: the same faces flipped on the sample models (with some faces turned round
// first) and on random models (a closed sphere with faces turned, a soup of small and thin
// triangles whose hit regions reach far).
#include "SampleModels.h"
#include "gfx3d/MeshBuilderImpl.h"
#include "gfx3d/MeshRepair.h"
#include "gfx3d/MeshShapes.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The algorithm as it reads: every line meets every face.
std::vector<int> literalFlips(
    const std::vector<BuilderVertex>& vertices, const std::vector<BuilderFace>& faces)
{
    const std::vector<repair::FacePlane> planes = repair::facePlanesOf(vertices, faces);
    std::vector<int> flips;
    for (int i = 0; i < static_cast<int>(faces.size()); ++i) {
        const int flip = repair::decideFace(planes, i, [&](const repair::TestLine&, auto&& visit) {
            for (int j = 0; j < static_cast<int>(planes.size()); ++j)
                visit(j);
        });
        if (flip)
            flips.push_back(i);
    }
    return flips;
}

std::vector<int> fastFlips(const std::vector<BuilderVertex>& vertices, std::vector<BuilderFace> faces)
{
    const std::vector<BuilderFace> before = faces;
    const int count = repair::orientFaces(vertices, faces, nullptr);
    std::vector<int> flips;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (faces[f].vertex[0] != before[f].vertex[0]) {
            EXPECT_EQ(faces[f].vertex[0], before[f].vertex[1]);
            EXPECT_EQ(faces[f].vertex[1], before[f].vertex[0]);
            flips.push_back(static_cast<int>(f));
        }
    }
    EXPECT_EQ(count, static_cast<int>(flips.size()));
    return flips;
}

void turnSome(std::vector<BuilderFace>& faces, unsigned seed)
{
    std::mt19937 random(seed);
    for (BuilderFace& face : faces)
        if (random() % 5 == 0)
            std::swap(face.vertex[0], face.vertex[1]);
}

TEST(OrientEqualityTest, SampleModelsFlipTheSameFaces)
{
    int checked = 0;
    for (const char* name : gfx3dtest::sampleModelNames) {
        gfx3dtest::SampleModel model = gfx3dtest::loadSampleModel(name);
        // The plain algorithm is quadratic: the larger models are left to the benchmark.
        if (model.faces.empty() || model.faces.size() > 5000)
            continue;
        ++checked;
        turnSome(model.faces, 7);
        const std::vector<int> literal = literalFlips(model.vertices, model.faces);
        EXPECT_EQ(fastFlips(model.vertices, model.faces), literal) << name;
    }
    EXPECT_GE(checked, 5);
}

TEST(OrientEqualityTest, RandomModelsFlipTheSameFaces)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        // A closed sphere, jittered, with a fifth of its faces turned round.
        std::vector<D3DVERTEX> sphereVertices;
        std::vector<std::uint16_t> sphereIndices;
        generateSphere(1.0f + 0.5f * seed, 8, sphereVertices, sphereIndices);
        std::vector<BuilderVertex> vertices;
        for (const D3DVERTEX& v : sphereVertices) {
            BuilderVertex b;
            b.position = {v.x + 0.02f * unit(random), v.y + 0.02f * unit(random), v.z + 0.02f * unit(random)};
            vertices.push_back(b);
        }
        std::vector<BuilderFace> faces;
        for (std::size_t i = 0; i + 2 < sphereIndices.size(); i += 3) {
            BuilderFace face;
            face.vertex[0] = sphereIndices[i], face.vertex[1] = sphereIndices[i + 1],
            face.vertex[2] = sphereIndices[i + 2];
            faces.push_back(face);
        }
        turnSome(faces, seed);
        // A soup of triangles around it: ordinary, tiny, thin, and flat (no normal).
        for (int t = 0; t < 120; ++t) {
            const Vector3D centre(2.0f * unit(random), 2.0f * unit(random), 2.0f * unit(random));
            const float size = t % 4 == 0 ? 1e-3f : t % 4 == 1 ? 0.3f : 0.05f;
            const std::uint16_t base = static_cast<std::uint16_t>(vertices.size());
            for (int c = 0; c < 3; ++c) {
                BuilderVertex b;
                b.position = centre + Vector3D(unit(random), unit(random), unit(random)) * size;
                if (t % 8 == 3 && c == 2)
                    b.position = vertices[base].position
                        + (vertices[base + 1].position - vertices[base].position) * 0.5f;
                if (t % 8 == 5 && c == 2)
                    b.position = vertices[base].position + Vector3D(1e-6f, 0.0f, 0.0f);
                vertices.push_back(b);
            }
            BuilderFace face;
            face.vertex[0] = base, face.vertex[1] = base + 1, face.vertex[2] = base + 2;
            faces.push_back(face);
        }
        const std::vector<int> literal = literalFlips(vertices, faces);
        EXPECT_EQ(fastFlips(vertices, faces), literal) << "seed " << seed;
        EXPECT_FALSE(literal.empty());
    }
}

}  // namespace
