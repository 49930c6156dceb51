// Object3D: what every placed thing of the 3D layer (lights, meshes) carries, a transform and a
// uniform scale factor. The matrix's fourth row is the object's position, its third row its
// forward direction and its second row its up direction (row vectors, p' = p * M).
#pragma once

#include "torvik/Math3D.h"
#include "torvik/Tracked.h"

// A transform and a scale factor, in this order: how the collision tests take an object's place.
struct Placement {
    Matrix3D matrix;
    float scale;
};

class TORVIK_API Object3D : public Tracked {
public:
    // The object's transform (the identity at first) and its scale factor (1.0 at first).
    const Matrix3D& getMatrix() const { return placement.matrix; }
    float getScaleFactor() const { return placement.scale; }
    const Placement& getPlacement() const { return placement; }

protected:
    ~Object3D() = default;

    Placement placement{identityMatrix, 1.0f};
};
