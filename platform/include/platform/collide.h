// The collision services of the stand-in platform: triangle models organised into trees of
// bounding volumes, and a test of two models, each placed by a rotation, a translation and a
// uniform scale, for intersecting triangles. The shape is that of the classic triangle-model
// collision libraries (begin a model, add its triangles, end it, then test pairs); the work is
// FCL's.
//
// A model is built once: beginModel, addTriangle for each triangle, endModel. Results are the
// codes below.
#pragma once

#include "platform/types.h"

namespace platform::collide {

constexpr int ok = 0;
// Memory for a model's triangles or tree ran out.
constexpr int modelOutOfMemory = 1;
// Memory for the contacts of a test ran out.
constexpr int contactsOutOfMemory = 2;
// A model of the test was never ended (or its building failed).
constexpr int unbuiltModel = 3;
// beginModel on a model already begun or built, addTriangle or endModel before beginModel.
constexpr int outOfSequence = 4;

// The `flag` of a test: find every intersecting pair, or stop at the first one.
constexpr int allContacts = 1;
constexpr int firstContact = 2;

// A placement, as the test takes it: p' = scale * (rotation * p) + translation, where rotation
// is applied to column vectors (rotation[i][j] is row i, column j).
struct Pose {
    double rotation[3][3];
    double translation[3];
    double scale;
};

class PLATFORM_API Model {
public:
    Model();
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Starts the model (ok), or outOfSequence when it was begun before.
    int beginModel();
    // Adds a triangle of three corners (x, y, z each) with the caller's id; ok, or
    // outOfSequence outside beginModel/endModel. A triangle with a coordinate that is not finite
    // cannot touch anything and is left out (ok).
    int addTriangle(const double* p1, const double* p2, const double* p3, int id);
    // Builds the tree; ok, outOfSequence, or modelOutOfMemory. A model without triangles is
    // built and touches nothing.
    int endModel();
    // Whether endModel succeeded.
    bool isBuilt() const;

    struct Data;

private:
    friend PLATFORM_API int collide(const Pose& first, Model& firstModel, const Pose& second,
        Model& secondModel, int flag, int* contacts);
    Data* data;
};

// Tests the placed models for intersecting triangles: ok (with the number of contacts found in
// *contacts, 0 or 1 with firstContact), unbuiltModel, or contactsOutOfMemory. Any linear part
// works (rotations with scale folded in, reflections, squeezes); rotations proper, with uniform
// scales, are the fast case.
PLATFORM_API int collide(
    const Pose& first, Model& firstModel, const Pose& second, Model& secondModel, int flag, int* contacts);

}  // namespace platform::collide
