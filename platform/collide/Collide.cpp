// The collision stand-in over FCL: each model keeps its triangles and one tree of oriented
// boxes and swept spheres (BVHModel<OBBRSSd>) built from them. A test places both trees with
// rigid transforms and asks FCL for the first (or every) intersecting pair of triangles.
//
// FCL places trees by rotation and translation only, so scale takes one of two roads. When
// both placements are a proper rotation times a uniform scale (the usual case, also when the
// caller's matrix carries a scale of its own), the whole scene is divided by the first scale,
// which leaves the first tree as it is and the second under the ratio of the scales (mostly 1).
// Anything else (a reflection, a squeeze, a scale ratio other than 1) is baked: the model's
// triangles are mapped by the linear part into a second tree, kept until another linear part
// is asked for.
#include "platform/collide.h"

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace platform::collide {

namespace {

using Tree = fcl::BVHModel<fcl::OBBRSSd>;

// How close to a rotation times a scale a linear part must be to be placed rigidly.
constexpr double rigidTolerance = 1e-9;

enum class State { fresh, begun, built, failed };

std::unique_ptr<Tree> buildTree(const std::vector<fcl::Vector3d>& points,
    const std::vector<fcl::Triangle>& triangles, const fcl::Matrix3d& linear)
{
    std::vector<fcl::Vector3d> mapped;
    mapped.reserve(points.size());
    for (const fcl::Vector3d& p : points)
        mapped.push_back(linear * p);
    auto tree = std::make_unique<Tree>();
    if (tree->beginModel(static_cast<int>(triangles.size()), static_cast<int>(mapped.size())) != fcl::BVH_OK
        || tree->addSubModel(mapped, triangles) != fcl::BVH_OK || tree->endModel() != fcl::BVH_OK)
        return nullptr;
    return tree;
}

// A pose as FCL takes it: a rotation and a translation for a tree under `linear`.
struct Placement {
    fcl::Matrix3d linear;
    bool rigid = false;
    double scale = 1.0;
    fcl::Matrix3d rotation;
    fcl::Vector3d translation;
};

Placement placementOf(const Pose& pose)
{
    Placement placed;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            placed.linear(i, j) = pose.scale * pose.rotation[i][j];
        placed.translation(i) = pose.translation[i];
    }
    fcl::Matrix3d gram = placed.linear.transpose() * placed.linear;
    double c = gram.trace() / 3.0;
    if (c > 0.0 && std::isfinite(c) && placed.linear.determinant() > 0.0
        && (gram - c * fcl::Matrix3d::Identity()).cwiseAbs().maxCoeff() <= rigidTolerance * c) {
        placed.rigid = true;
        placed.scale = std::sqrt(c);
        placed.rotation = placed.linear / placed.scale;
    }
    return placed;
}

fcl::Transform3d transformOf(const fcl::Matrix3d& rotation, const fcl::Vector3d& translation)
{
    fcl::Transform3d transform = fcl::Transform3d::Identity();
    transform.linear() = rotation;
    transform.translation() = translation;
    return transform;
}

}  // namespace

struct Model::Data {
    State state = State::fresh;
    std::vector<fcl::Vector3d> points;
    std::vector<fcl::Triangle> triangles;
    std::unique_ptr<Tree> tree;
    fcl::Matrix3d bakedLinear = fcl::Matrix3d::Zero();
    std::unique_ptr<Tree> baked;

    // The tree under `linear`: the model's own for the identity, the kept baked one when it
    // matches, otherwise a new bake, kept unless `keep` is false (then it lives in `temporary`).
    const Tree* treeUnder(const fcl::Matrix3d& linear, bool keep, std::unique_ptr<Tree>& temporary)
    {
        if (linear.isIdentity(0.0))
            return tree.get();
        if (baked && bakedLinear == linear)
            return baked.get();
        if (!keep) {
            temporary = buildTree(points, triangles, linear);
            return temporary.get();
        }
        baked = buildTree(points, triangles, linear);
        bakedLinear = linear;
        return baked.get();
    }
};

Model::Model()
    : data(new Data)
{
}

Model::~Model() { delete data; }

int Model::beginModel()
{
    if (data->state != State::fresh)
        return outOfSequence;
    data->state = State::begun;
    return ok;
}

int Model::addTriangle(
    const double* p1, const double* p2, const double* p3, int /* id: contacts are counted */)
{
    if (data->state != State::begun)
        return outOfSequence;
    const double* corners[3] = {p1, p2, p3};
    for (const double* p : corners)
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(p[k]))
                return ok;
    int first = static_cast<int>(data->points.size());
    for (const double* p : corners)
        data->points.emplace_back(p[0], p[1], p[2]);
    data->triangles.emplace_back(first, first + 1, first + 2);
    return ok;
}

int Model::endModel()
{
    if (data->state != State::begun)
        return outOfSequence;
    if (data->triangles.empty()) {
        data->state = State::built;
        return ok;
    }
    try {
        data->tree = buildTree(data->points, data->triangles, fcl::Matrix3d::Identity());
    } catch (const std::bad_alloc&) {
        data->tree.reset();
    }
    data->state = data->tree ? State::built : State::failed;
    return data->tree ? ok : modelOutOfMemory;
}

bool Model::isBuilt() const { return data->state == State::built; }

int collide(
    const Pose& first, Model& firstModel, const Pose& second, Model& secondModel, int flag, int* contacts)
{
    if (contacts)
        *contacts = 0;
    if (!firstModel.isBuilt() || !secondModel.isBuilt())
        return unbuiltModel;
    Model::Data& a = *firstModel.data;
    Model::Data& b = *secondModel.data;
    if (a.triangles.empty() || b.triangles.empty())
        return ok;

    try {
        Placement p = placementOf(first), q = placementOf(second);
        fcl::Matrix3d firstLinear, secondLinear;
        fcl::Transform3d firstTransform, secondTransform;
        if (p.rigid && q.rigid) {
            double ratio = q.scale / p.scale;
            firstLinear = fcl::Matrix3d::Identity();
            secondLinear = std::fabs(ratio - 1.0) <= rigidTolerance
                ? fcl::Matrix3d::Identity()
                : fcl::Matrix3d(ratio * fcl::Matrix3d::Identity());
            firstTransform = transformOf(p.rotation, p.translation / p.scale);
            secondTransform = transformOf(q.rotation, q.translation / p.scale);
        } else {
            firstLinear = p.linear;
            secondLinear = q.linear;
            firstTransform = transformOf(fcl::Matrix3d::Identity(), p.translation);
            secondTransform = transformOf(fcl::Matrix3d::Identity(), q.translation);
        }
        // One model on both sides under two linear parts bakes the second for this test only.
        std::unique_ptr<Tree> temporary;
        const Tree* firstTree = a.treeUnder(firstLinear, true, temporary);
        bool keepSecond = &a != &b || firstLinear.isIdentity(0.0);
        const Tree* secondTree = b.treeUnder(secondLinear, keepSecond, temporary);
        if (!firstTree || !secondTree)
            return contactsOutOfMemory;

        std::size_t most = flag == firstContact ? 1 : std::numeric_limits<std::size_t>::max();
        fcl::CollisionRequestd request(most, true);
        fcl::CollisionResultd result;
        fcl::collide(firstTree, firstTransform, secondTree, secondTransform, request, result);
        if (contacts)
            *contacts = static_cast<int>(result.numContacts());
    } catch (const std::bad_alloc&) {
        return contactsOutOfMemory;
    }
    return ok;
}

}  // namespace platform::collide
