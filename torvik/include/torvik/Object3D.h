// Object3D: what every placed thing of the 3D layer (lights, meshes) carries, a transform and a
// uniform scale factor. The matrix's fourth row is the object's position, its third row its
// forward direction and its second row its up direction (row vectors, p' = p * M).
#pragma once

#include "torvik/Math3D.h"
#include "torvik/Tracked.h"

// A transform and a scale factor, in this order: how the collision tests take an object's place.
struct Placement {
    // The transform: fourth row the position, third row the forward direction, second row up.
    Matrix3D matrix;
    // The uniform scale factor.
    float scale;
};

// The base of lights and meshes: their transform and scale factor, read through the accessors
// below and changed by the derived object's own operations.
class TORVIK_API Object3D : public Tracked {
public:
    // The object's transform (the identity at first) and its scale factor (1.0 at first).
    const Matrix3D& getMatrix() const { return placement.matrix; }
    float getScaleFactor() const { return placement.scale; }
    const Placement& getPlacement() const { return placement; }

protected:
    // Ended through the derived object's `release`, never as an Object3D.
    ~Object3D() = default;

    // The transform and scale factor the accessors answer; the derived object changes them.
    Placement placement{identityMatrix, 1.0f};
};
