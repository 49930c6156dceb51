// Face orientation repair: deciding for each face of a builder whether its winding faces the
// outside of the model, by casting a fan of 13 test lines from the face and counting the other
// faces each line meets in front of it and behind it.
//
// The faces a line can meet are found through a bounding-volume hierarchy over the region
// around each face in which the hit test can succeed; the decisions are those of testing every
// other face. Stands on the builder's records (MeshFinalize.h) and the 3D math types.
#pragma once

#include "gfx3d/MeshFinalize.h"

#include <vector>

class ProgressListener;

namespace repair {

struct Point {
    double x = 0.0, y = 0.0, z = 0.0;
};

// A face as the test lines see it: its corners in their original order and its normal as
// finalisation computes it.
struct FacePlane {
    Point corner[3];
    Point normal;
};

struct TestLine {
    Point origin;
    Point direction;
};

// The planes of all faces; face indices must name vertices.
std::vector<FacePlane> facePlanesOf(
    const std::vector<BuilderVertex>& vertices, const std::vector<BuilderFace>& faces);

// Test line k (0-12) of a face.
TestLine testLineOf(const FacePlane& face, int k);

// Where `line` meets `other`, seen from `face`: +1 in front of it, -1 behind it, 0 no hit (the
// line parallel to the plane, the point the line's origin, or outside the triangle).
int hitOf(const TestLine& line, const FacePlane& face, const FacePlane& other);

// How a face's lines end: +1 flip it, 0 leave it. `meet(line, visit)` calls visit(j) for (at
// least) every face j the line can meet.
template <typename Meet> int decideFace(const std::vector<FacePlane>& planes, int i, Meet&& meet);

// Exchanges the first two indices of every face that faces inwards, reporting i / F before
// face i; the number of faces exchanged. Face indices must name vertices.
int orientFaces(
    const std::vector<BuilderVertex>& vertices, std::vector<BuilderFace>& faces, ProgressListener* listener);

template <typename Meet> int decideFace(const std::vector<FacePlane>& planes, int i, Meet&& meet)
{
    const FacePlane& face = planes[i];
    long frontTotal = 0, backTotal = 0;
    for (int k = 0; k < 13; ++k) {
        const TestLine line = testLineOf(face, k);
        long front = 0, back = 0;
        meet(line, [&](int j) {
            if (j == i)
                return;
            const int hit = hitOf(line, face, planes[j]);
            front += hit > 0;
            back += hit < 0;
        });
        if (front == 0 && back > 0) {
            frontTotal = -9999;
            break;
        }
        if (front > 0 && back == 0) {
            backTotal = -9999;
            break;
        }
        frontTotal += front;
        backTotal += back;
    }
    return backTotal < frontTotal ? 1 : 0;
}

}  // namespace repair
