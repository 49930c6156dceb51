// The mesh repairs side by side with their references. Orientation: the hierarchy search
// against the plain algorithm that tests every face with every line, on a jittered torus of
// 10 000 faces with a fifth of them turned round (both must flip the same faces). Reduction: the
// reduced copy of the sample models (and of the torus) beside meshoptimizer's
// meshopt_simplify asked for as many triangles as ours kept. Assimp loads the models; loading
// is not timed.
//
// Each comparison runs in rounds that alternate which side goes first; "ours/peer" is the median
// over the rounds of our rate over the other's (above 1: we are faster), with the range beside
// it, then the goal and whether it is met.
#include "SampleModels.h"
#include "SideBySide.h"
#include "gfx3d/MeshBuilderImpl.h"
#include "gfx3d/MeshRepair.h"

#include <meshoptimizer.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int rounds = 7;
constexpr double orientationGoal = 50.0;
// Within ten times meshoptimizer's time.
constexpr double reductionGoal = 0.1;
constexpr float reductionRatio = 0.5f;

using Model = gfx3dtest::SampleModel;

// A sample model of the test data.
Model loadModel(const std::string& relative)
{
    return gfx3dtest::loadModelFile(std::string(TORVIK_BENCH_DATA "/") + relative, relative);
}

Model torusModel(int around, int across)
{
    Model model;
    model.name = "torus, " + std::to_string(2 * around * across) + " faces";
    std::mt19937 random(5);
    std::uniform_real_distribution<float> jitter(-0.002f, 0.002f);
    const double pi = 3.14159265358979;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            const double a = 2 * pi * i / around, b = 2 * pi * j / across;
            const double r = 1.0 + 0.35 * std::cos(b);
            BuilderVertex v;
            v.position = {static_cast<float>(r * std::cos(a)) + jitter(random),
                static_cast<float>(0.35 * std::sin(b)) + jitter(random),
                static_cast<float>(r * std::sin(a)) + jitter(random)};
            model.vertices.push_back(v);
        }
    auto at = [&](int i, int j) { return static_cast<std::uint16_t>((i % around) * across + (j % across)); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            BuilderFace first, second;
            first.vertex[0] = at(i, j), first.vertex[1] = at(i + 1, j + 1), first.vertex[2] = at(i + 1, j);
            second.vertex[0] = at(i, j), second.vertex[1] = at(i, j + 1), second.vertex[2] = at(i + 1, j + 1);
            for (BuilderFace* face : {&first, &second}) {
                if (random() % 5 == 0)
                    std::swap(face->vertex[0], face->vertex[1]);
                model.faces.push_back(*face);
            }
        }
    return model;
}

std::vector<int> literalFlips(const Model& model)
{
    const std::vector<repair::FacePlane> planes = repair::facePlanesOf(model.vertices, model.faces);
    std::vector<int> flips;
    for (int i = 0; i < static_cast<int>(planes.size()); ++i)
        if (repair::decideFace(planes, i, [&](const repair::TestLine&, auto&& visit) {
                for (int j = 0; j < static_cast<int>(planes.size()); ++j)
                    visit(j);
            }))
            flips.push_back(i);
    return flips;
}

std::vector<int> fastFlips(const Model& model)
{
    std::vector<BuilderFace> faces = model.faces;
    repair::orientFaces(model.vertices, faces, nullptr);
    std::vector<int> flips;
    for (std::size_t f = 0; f < faces.size(); ++f)
        if (faces[f].vertex[0] != model.faces[f].vertex[0])
            flips.push_back(static_cast<int>(f));
    return flips;
}

MeshBuilderImpl* builderOf(const Model& model)
{
    auto* builder = static_cast<MeshBuilderImpl*>(newMeshBuilder());
    for (const BuilderVertex& v : model.vertices) {
        const float uv[2] = {v.u, v.v};
        builder->addVertex(&v.position, uv);
    }
    for (const BuilderFace& f : model.faces)
        builder->addFace(static_cast<short>(f.vertex[0]), static_cast<short>(f.vertex[1]),
            static_cast<short>(f.vertex[2]), 0);
    return builder;
}

// `goal` 0: reported without a goal.
bool orientation(const Model& model, double goal)
{
    std::vector<int> ours, literal;
    const bench::Result result = bench::compare(
        rounds, 1, [&] { ours = fastFlips(model); }, [&] { literal = literalFlips(model); });
    bench::report(model.name + " (" + std::to_string(ours.size()) + " flipped)", result, goal);
    if (ours != literal) {
        std::printf("  the two sides flipped different faces\n");
        return false;
    }
    return result.median >= goal;
}

bool reduction(const Model& model)
{
    MeshBuilderImpl* source = builderOf(model);
    std::size_t kept = 0;
    auto ours = [&] {
        MeshBuilder* copy = source->newReducedCopy(reductionRatio, nullptr);
        kept = static_cast<MeshBuilderImpl*>(copy)->getFaces().size();
        copy->release();
    };
    ours();
    std::vector<unsigned> indices;
    for (const BuilderFace& f : model.faces)
        indices.insert(indices.end(), {f.vertex[0], f.vertex[1], f.vertex[2]});
    std::vector<unsigned> out(indices.size());
    std::size_t theirs = 0;
    auto peer = [&] {
        theirs = meshopt_simplify(out.data(), indices.data(), indices.size(), &model.vertices[0].position.x,
                     model.vertices.size(), sizeof(BuilderVertex), kept * 3, 1.0f, 0, nullptr)
            / 3;
    };
    const bench::Result result = bench::compare(rounds, 5, ours, peer);
    char what[160];
    std::snprintf(what, sizeof what, "%s %zu -> %zu faces (peer %zu)", model.name.c_str(), model.faces.size(),
        kept, theirs);
    bench::report(what, result, reductionGoal);
    source->release();
    return result.median >= reductionGoal;
}

}  // namespace

int main()
{
    bool allMet = true;
    std::printf(
        "Orientation beside the plain algorithm (every face with every line), median of %d rounds\n", rounds);
    allMet = orientation(torusModel(100, 50), orientationGoal) && allMet;
    // A sample model as it comes, no face turned.
    const Model sample = loadModel("x/assimp/fromtruespace_bin32.x");
    if (!sample.faces.empty())
        orientation(sample, 0.0);
    std::printf(
        "Reduction at ratio %.2f beside meshopt_simplify to the same face count, median of %d rounds\n",
        reductionRatio, rounds);
    for (const char* name : {"x/dxsdk/tiger.x", "x/dxsdk/sphere.x", "x/dxsdk/heli.x",
             "x/dxsdk/cube_on_plane.x", "x/assimp/fromtruespace_bin32.x", "x/assimp/anim_test.x"}) {
        const Model model = loadModel(name);
        if (model.faces.empty()) {
            std::printf("  %s: Assimp could not load it\n", name);
            allMet = false;
            continue;
        }
        allMet = reduction(model) && allMet;
    }
    allMet = reduction(torusModel(100, 50)) && allMet;
    std::printf("%s\n", allMet ? "All goals met." : "Some goals NOT MET.");
    return 0;
}
