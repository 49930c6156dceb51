// The value types of the 3D layer: Vector3D (a point or direction), Matrix3D (a 4 x 4
// transform), Matrix3x3 (a rotation block) and fColor (a floating-point colour), with the
// arithmetic the layer uses on them.
//
// Conventions: points and directions are row vectors multiplied from the left (p' = p * M), so
// the translation lies in the fourth row and multiply(A, B) applies A first, then B. Angles are
// in radians; y is "up" and the camera looks along +z by default. Matrix3D and fColor have the
// layouts of Direct3D's matrix and colour value, so they are handed to the device unconverted.
// Products, lengths and rotations are computed in double precision and stored as floats.
#pragma once

#include "torvik/Export.h"

// Three floats x, y, z in this order (the layout of a Direct3D vector).
struct Vector3D {
    // The coordinates: x, y ("up") and z (depth: ahead of a camera that keeps its default
    // orientation).
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // The zero vector, or (x, y, z).
    constexpr Vector3D() = default;
    constexpr Vector3D(float x, float y, float z)
        : x(x)
        , y(y)
        , z(z)
    {
    }
};

// Sixteen floats, row-major, elements _11 to _44 by row and column.
struct Matrix3D {
    // Rows 1 to 3: the images of the x, y and z axes (rotation and scale); the fourth column is 0
    // in every matrix but the camera's projection.
    //@{
    float _11, _12, _13, _14;
    float _21, _22, _23, _24;
    float _31, _32, _33, _34;
    //@}
    // Row 4: the translation, then 1 (the projection excepted).
    //@{
    float _41, _42, _43, _44;
    //@}
};

// A 3 x 3 rotation block: nine floats, row-major, the same row-vector convention.
struct Matrix3x3 {
    // The rows: the images of the x, y and z axes.
    //@{
    float _11, _12, _13;
    float _21, _22, _23;
    float _31, _32, _33;
    //@}
};

// Red, green, blue and alpha, nominally 0.0-1.0 (the layout of a Direct3D colour value). Alpha is
// ignored wherever the colour lights something.
class fColor {
public:
    // Red, green, blue and alpha, in this order.
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // Transparent black, or (r, g, b) with alpha `a` (opaque unless given).
    constexpr fColor() = default;
    constexpr fColor(float r, float g, float b, float a = 1.0f)
        : r(r)
        , g(g)
        , b(b)
        , a(a)
    {
    }
};

static_assert(
    sizeof(Vector3D) == 12 && sizeof(Matrix3D) == 64 && sizeof(Matrix3x3) == 36 && sizeof(fColor) == 16);

// The identity (1 on the diagonal, 0 elsewhere): every object with a transform starts from it.
TORVIK_API extern const Matrix3D identityMatrix;

// ---- Vectors ------------------------------------------------------------------------------
// Component-wise sum, difference and scaling; v / s divides each component. Normalising is
// v / length(v): a zero vector gives non-finite components, never a crash.
constexpr Vector3D operator+(const Vector3D& a, const Vector3D& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3D operator-(const Vector3D& a, const Vector3D& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3D operator*(const Vector3D& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
constexpr Vector3D operator*(float s, const Vector3D& v) { return v * s; }
constexpr Vector3D operator/(const Vector3D& v, float s) { return {v.x / s, v.y / s, v.z / s}; }

// x^2 + y^2 + z^2, and its square root.
TORVIK_API float lengthSquared(const Vector3D& v);
TORVIK_API float length(const Vector3D& v);
// v / length(v).
TORVIK_API Vector3D normalize(const Vector3D& v);
TORVIK_API float dot(const Vector3D& a, const Vector3D& b);
// (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
TORVIK_API Vector3D cross(const Vector3D& a, const Vector3D& b);

// ---- 4 x 4 matrices -------------------------------------------------------------------------
// The ordinary product: C_ij = sum over k of A_ik * B_kj.
TORVIK_API Matrix3D multiply(const Matrix3D& a, const Matrix3D& b);
// All sixteen elements times s.
TORVIK_API Matrix3D scaleMatrix(const Matrix3D& m, float s);
// (x, y, z, 1) * M, keeping the first three components: no division by the fourth.
TORVIK_API Vector3D transformPoint(const Vector3D& p, const Matrix3D& m);
// Rotations by `angle` about the x, y and z axes (rows about y: (c, 0, s), (0, 1, 0), (-s, 0, c)).
TORVIK_API Matrix3D rotationX(float angle);
TORVIK_API Matrix3D rotationY(float angle);
TORVIK_API Matrix3D rotationZ(float angle);

// ---- 3 x 3 blocks ---------------------------------------------------------------------------
TORVIK_API Matrix3x3 multiply3(const Matrix3x3& a, const Matrix3x3& b);
TORVIK_API Matrix3x3 scale3(const Matrix3x3& m, float s);
// The rotation that turns +z onto the direction d (billboards): (0, 0, 1) maps to d / |d|. A
// direction straight up or down (d.x = d.z = 0) has no defined heading and gives the identity.
TORVIK_API Matrix3x3 facingRotation(const Vector3D& d);
// The rows cross(up, dir), up, dir of the normalised vectors (lights); up is normalised only, not
// made perpendicular to dir.
TORVIK_API Matrix3x3 orientation(const Vector3D& dir, const Vector3D& up);
