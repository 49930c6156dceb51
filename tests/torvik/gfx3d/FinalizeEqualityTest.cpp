// Finalisation's hashed welding and per-point corner lists against the literal search of every
// earlier point and corner, kept here: the same vertices in the same order, bit for bit, the
// same normals and the same output indices, on random, clustered and degenerate models at
// every kind of weld tolerance and smoothing angle.
#include "gfx3d/MeshFinalize.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Runs the same model through a brute-force reference and through buildCorners, and demands
// identical bytes. Both wrappers take the faces by value, so each run writes normals and output
// indices into its own copy, then packs them into a Result for comparison. The tests build models
// and hand them to compareEverywhere, which tries each weld value with each angle and stops at the
// first mismatch. Since rounding must agree too, the order of the reference's additions and
// searches is part of what is tested.
struct Result {
    std::vector<D3DVERTEX> vertices;
    std::vector<std::array<int, 3>> outputs;
    std::vector<Vector3D> faceNormals;
};

// Finalisation as first described: each position searched against every earlier point, each
// corner against every earlier corner of the shrinking list.
Result literalFinalize(
    const std::vector<BuilderVertex>& vertices, std::vector<BuilderFace> faces, float weld, float smoothAngle)
{
    // Several corners can share one welded point while differing in normal or texture coordinates.
    struct Corner {
        int point;
        Vector3D normal;
        float u, v;
    };
    // Compared with squared distances below, so no square root is taken.
    const float weldLimit = weldLimitOf(weld);
    std::vector<Vector3D> points;
    std::vector<Corner> corners;
    // Welds to the first point within the limit, not the nearest, and that point keeps its
    // position. With a limit of 0.09, x positions 0, 0.25 and 0.5 give two points: 0.25 joins 0,
    // but 0.5 is compared only with 0 and stays apart. A not-a-number distance fails the test and
    // so starts a new point.
    auto addCorner = [&](const Vector3D& p, const Vector3D& n, float u, float v) {
        int point = -1;
        for (std::size_t q = 0; q < points.size() && point < 0; ++q)
            if (squaredDistance(p, points[q]) <= weldLimit)
                point = static_cast<int>(q);
        if (point < 0) {
            points.push_back(p);
            point = static_cast<int>(points.size() - 1);
        }
        // A corner is added even when its point already exists; duplicates are merged in the last
        // stage.
        corners.push_back({point, n, u, v});
        return static_cast<int>(corners.size() - 1);
    };
    // Face normals use the builder's original positions, not the welded ones.
    auto position = [&](const BuilderFace& f, int k) { return vertices[f.vertex[k]].position; };

    if (smoothAngle >= sharedNormalsAngle) {
        // One corner per builder vertex, in order, so corner and vertex indices coincide. That
        // lets the faces below copy their vertex indices straight into output.
        for (const BuilderVertex& vertex : vertices)
            addCorner(vertex.position, {}, vertex.u, vertex.v);
        for (BuilderFace& f : faces) {
            f.normal = faceNormalOf(position(f, 0), position(f, 1), position(f, 2));
            for (int k = 0; k < 3; ++k) {
                f.output[k] = f.vertex[k];
                // A face that names a vertex twice adds its normal there twice. A vertex without
                // faces keeps a zero sum.
                corners[f.vertex[k]].normal = corners[f.vertex[k]].normal + f.normal;
            }
        }
        for (Corner& c : corners)
            c.normal = unitOrZero(c.normal);
    } else {
        // Here each face gets three corners of its own, so a vertex that no face uses produces no
        // output vertex.
        std::vector<std::vector<int>> facesAtPoint;
        for (std::size_t fi = 0; fi < faces.size(); ++fi) {
            BuilderFace& f = faces[fi];
            f.normal = faceNormalOf(position(f, 0), position(f, 1), position(f, 2));
            for (int k = 0; k < 3; ++k) {
                const BuilderVertex& vertex = vertices[f.vertex[k]];
                f.output[k] = addCorner(vertex.position, f.normal, vertex.u, vertex.v);
                std::size_t point = corners[f.output[k]].point;
                // Grows the table when a new point appears; the max keeps it from shrinking when
                // the corner falls on an earlier point.
                facesAtPoint.resize(std::max(facesAtPoint.size(), point + 1));
                bool listed = false;
                for (int g : facesAtPoint[point])
                    listed = listed || g == static_cast<int>(fi);
                // Two corners of one face can weld to the same point. Listing the face once keeps
                // its normal from being counted twice in its neighbours' sums.
                if (!listed)
                    facesAtPoint[point].push_back(static_cast<int>(fi));
            }
        }
        // A larger cosine means a smaller angle, and the small slack lets in faces lying exactly
        // at the limit.
        double cosLimit = std::cos(double(smoothAngle)) - 1e-10;
        // Needs a second pass, because a point's face list is complete only after every face has
        // been visited.
        for (std::size_t fi = 0; fi < faces.size(); ++fi)
            for (int k = 0; k < 3; ++k) {
                Corner& c = corners[faces[fi].output[k]];
                // Starts with the face's own normal and then adds the others in ascending face
                // order. Float sums depend on order, so changing this would alter the last bits.
                Vector3D sum = faces[fi].normal;
                for (int g : facesAtPoint[c.point])
                    if (g != static_cast<int>(fi)
                        && dotProduct(faces[fi].normal, faces[g].normal) >= cosLimit)
                        sum = sum + faces[g].normal;
                c.normal = unitOrZero(sum);
            }
    }

    // Maps each original corner to its place in the shrinking list. For A, B, A again, C the
    // result is 0, 1, 0, 2: erasing the repeat moves C into slot 2, so i advances only when a
    // corner is kept.
    std::vector<int> remap(corners.size());
    std::size_t i = 0;
    for (std::size_t original = 0; original < remap.size(); ++original) {
        int match = -1;
        // Merging needs the same point, nearly equal texture coordinates and normals less than one
        // degree apart. A zero normal gives a dot product of 0, so such corners never merge.
        for (std::size_t j = 0; j < i && match < 0; ++j)
            if (corners[j].point == corners[i].point && std::fabs(double(corners[i].u) - corners[j].u) < 1e-10
                && std::fabs(double(corners[i].v) - corners[j].v) < 1e-10
                && dotProduct(corners[i].normal, corners[j].normal) > std::cos(0.017453292519943295))
                match = static_cast<int>(j);
        if (match >= 0) {
            // The kept corner's normal shifts with each merge, and later corners are compared with
            // the shifted one. The order of merging therefore affects the result.
            corners[match].normal = unitOrZero(corners[match].normal + corners[i].normal);
            corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(i));
            remap[original] = match;
        } else {
            remap[original] = static_cast<int>(i++);
        }
    }

    Result result;
    for (const Corner& c : corners) {
        D3DVERTEX v{};
        const Vector3D& p = points[c.point];
        v.x = p.x, v.y = p.y, v.z = p.z;
        v.nx = c.normal.x, v.ny = c.normal.y, v.nz = c.normal.z;
        v.tu = c.u, v.tv = c.v;
        result.vertices.push_back(v);
    }
    for (const BuilderFace& f : faces) {
        // The faces still hold indices from before merging, so they pass through remap.
        result.outputs.push_back({remap[f.output[0]], remap[f.output[1]], remap[f.output[2]]});
        result.faceNormals.push_back(f.normal);
    }
    return result;
}

Result fastFinalize(
    const std::vector<BuilderVertex>& vertices, std::vector<BuilderFace> faces, float weld, float smoothAngle)
{
    Result result;
    // Fills in output and normal on the local faces, so it must run before they are copied out.
    result.vertices = buildCorners(vertices, faces, weld, smoothAngle);
    for (const BuilderFace& f : faces) {
        result.outputs.push_back({f.output[0], f.output[1], f.output[2]});
        result.faceNormals.push_back(f.normal);
    }
    return result;
}

void expectSame(const Result& literal, const Result& fast)
{
    // Equal sizes make the indexing in the next loop valid.
    ASSERT_EQ(literal.vertices.size(), fast.vertices.size());
    // Comparing bytes tells 0 from -0 and accepts identical not-a-number values, which == would
    // reject.
    for (std::size_t i = 0; i < literal.vertices.size(); ++i)
        ASSERT_EQ(std::memcmp(&literal.vertices[i], &fast.vertices[i], sizeof(D3DVERTEX)), 0)
            << "vertex " << i;
    ASSERT_EQ(literal.outputs, fast.outputs);
    for (std::size_t f = 0; f < literal.faceNormals.size(); ++f)
        ASSERT_EQ(std::memcmp(&literal.faceNormals[f], &fast.faceNormals[f], sizeof(Vector3D)), 0)
            << "face " << f;
}

struct Model {
    std::vector<BuilderVertex> vertices;
    std::vector<BuilderFace> faces;
};

// Positions on a coarse lattice with a little jitter around the weld distances, so that many
// fall together, many just miss, and cells are shared; a few texture coordinates only.
Model randomModel(std::mt19937& random, int vertexCount, int faceCount, float spacing, float jitter)
{
    std::uniform_int_distribution<int> lattice(-3, 3);
    std::uniform_real_distribution<float> wobble(-jitter, jitter);
    std::uniform_int_distribution<int> uvPick(0, 2);
    Model model;
    for (int i = 0; i < vertexCount; ++i) {
        BuilderVertex v;
        v.position = {lattice(random) * spacing + wobble(random), lattice(random) * spacing + wobble(random),
            lattice(random) * spacing + wobble(random)};
        // u is 0, 0.25 or 0.5 and v is 0, 0.5 or 1, drawn separately, so at most nine pairs occur
        // and corners often agree.
        v.u = 0.25f * uvPick(random);
        v.v = 0.5f * uvPick(random);
        model.vertices.push_back(v);
    }
    std::uniform_int_distribution<int> pick(0, vertexCount - 1);
    for (int f = 0; f < faceCount; ++f) {
        BuilderFace face;
        // The three indices are drawn independently, so a face may repeat a vertex.
        for (auto& index : face.vertex)
            index = static_cast<std::uint16_t>(pick(random));
        model.faces.push_back(face);
    }
    return model;
}

// Besides ordinary tolerances, this covers negative, zero and non-finite ones, and 1e35, whose
// square overflows a float.
const float weldValues[] = {-1.0f, 0.0f, 1e-6f, 0.01f, 0.3f, 100.0f, 1e35f,
    std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
const float angleValues[] = {0.0f, 0.5f, 1.2f, 2.0f, 3.1415927f, 4.0f};

void compareEverywhere(const Model& model)
{
    for (float weld : weldValues)
        for (float angle : angleValues) {
            SCOPED_TRACE(testing::Message() << "weld " << weld << ", angle " << angle);
            expectSame(literalFinalize(model.vertices, model.faces, weld, angle),
                fastFinalize(model.vertices, model.faces, weld, angle));
            // A fatal assertion in a helper returns only from that helper, so the loop has to stop
            // itself.
            if (testing::Test::HasFatalFailure())
                return;
        }
}

TEST(FinalizeEquality, RandomModelsOfClusteredPositions)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // Spacing repeats every three rounds and jitter every two, so the twelve rounds meet each
        // of the six pairings twice, while vertices grow from 60 to 170 and faces from 80 to 245.
        float spacing = round % 3 == 0 ? 0.05f : round % 3 == 1 ? 0.3f : 1.0f;
        float jitter = round % 2 ? 0.12f : 0.001f;
        compareEverywhere(randomModel(random, 60 + round * 10, 80 + round * 15, spacing, jitter));
        if (HasFatalFailure())
            return;
    }
}

TEST(FinalizeEquality, DegenerateModels)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Model model;
    // Coincident, collinear, not-a-number, infinite and huge positions; faces that repeat a
    // vertex or have no area; a vertex no face uses.
    const Vector3D positions[] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {nan, 0, 0},
        {inf, 0, 0}, {inf, 0, 0}, {-inf, inf, 0}, {3e38f, 3e38f, 0}, {3e38f, -3e38f, 1}, {1e-30f, 0, 0},
        {0.1f, 0, 0}, {0, 0.0999f, 0}, {5, 5, 5}};
    // All texture coordinates are zero, so merging here depends only on points and normals.
    for (const Vector3D& p : positions)
        model.vertices.push_back({p, 0.0f, 0.0f});
    const std::uint16_t faces[][3]
        = {{0, 1, 2}, {0, 2, 3}, {0, 2, 4}, {4, 2, 0}, {5, 2, 4}, {6, 7, 4}, {8, 2, 4}, {9, 10, 4},
            {11, 0, 4}, {12, 13, 0}, {2, 2, 2}, {0, 4, 12}, {1, 4, 2}, {5, 4, 2}, {6, 5, 7}, {5, 5, 8}};
    for (const auto& indices : faces) {
        BuilderFace face;
        std::copy(std::begin(indices), std::end(indices), face.vertex);
        model.faces.push_back(face);
    }
    compareEverywhere(model);
}

TEST(FinalizeEquality, FoldedStripsAndFansThatShareOnePoint)
{
    // Every face touches the fan's centre, and the strip folds back and forth across the angle
    // limits, so face lists and merges are long.
    Model model;
    // The centre is vertex 0 and rim point k becomes vertex k + 1.
    model.vertices.push_back({{0, 0, 0}, 0.5f, 0.5f});
    for (int k = 0; k < 40; ++k) {
        double a = k * 0.157;
        model.vertices.push_back(
            {{float(std::cos(a)), float(std::sin(a)), float((k % 3) * 0.4)}, 0.0f, 0.0f});
    }
    // Makes 39 triangles, the last using vertices 39 and 40. The rim stops short of a full turn
    // and is not closed.
    for (int k = 1; k < 40; ++k) {
        BuilderFace face;
        face.vertex[0] = 0, face.vertex[1] = static_cast<std::uint16_t>(k);
        face.vertex[2] = static_cast<std::uint16_t>(k + 1);
        model.faces.push_back(face);
    }
    compareEverywhere(model);
}

}  // namespace
