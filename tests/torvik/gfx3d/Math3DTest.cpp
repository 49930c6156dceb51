// The 3D value types: layouts shared with Direct3D's records, products and their order, the
// axis rotations, transformPoint without division, and the facing and orientation blocks
// (including the directions that have no heading).
#include "torvik/Math3D.h"
#include "platform/d3d.h"
#include "torvik/Vector2D.h"

#include <cmath>
#include <cstddef>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// The tolerance is absolute, not relative. Floats near 33 lie about 4e-6 apart, so a value of that
// size passes only when it is exactly right, which the whole-number cases are.
constexpr float tolerance = 1e-6f;

void expectNear(const Vector3D& actual, const Vector3D& expected, float within = tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, within);
    EXPECT_NEAR(actual.y, expected.y, within);
    EXPECT_NEAR(actual.z, expected.z, within);
}

// Walks sixteen floats in a row from _11, so it counts on the elements lying row after row without
// gaps. The comparison is exact: it suits products of small whole numbers, which round nowhere,
// and a NaN anywhere makes the answer false.
bool identical(const Matrix3D& a, const Matrix3D& b)
{
    for (int i = 0; i < 16; ++i)
        if ((&a._11)[i] != (&b._11)[i])
            return false;
    return true;
}

// The row-vector product is written out here so that the facing test does not lean on
// transformPoint. For v = (0, 0, 1) it picks out the third row of the block.
Vector3D apply3(const Vector3D& v, const Matrix3x3& m)
{
    return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
        v.x * m._13 + v.y * m._23 + v.z * m._33};
}

// Element-distinct matrices, so that a transposed or reversed product shows.
const Matrix3D A = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const Matrix3D B = {2, 0, 1, 0, 0, 3, 0, 1, 1, 0, 4, 0, 5, 6, 7, 1};

}  // namespace

TEST(Math3DTest, LayoutsAreThoseOfDirect3DRecords)
{
    EXPECT_EQ(sizeof(Vector3D), sizeof(D3DVECTOR));
    EXPECT_EQ(sizeof(Matrix3D), sizeof(D3DMATRIX));
    EXPECT_EQ(sizeof(fColor), sizeof(D3DCOLORVALUE));
    EXPECT_EQ(offsetof(Matrix3D, _23), offsetof(D3DMATRIX, _23));
    // Three rows of four floats come before _41, so the matrix is stored by rows and the
    // translation row is its last four floats.
    EXPECT_EQ(offsetof(Matrix3D, _41), 12 * sizeof(float));
    EXPECT_EQ(offsetof(fColor, a), offsetof(D3DCOLORVALUE, a));
    Vector2D frame{320, 240};
    EXPECT_EQ(frame.x, 320);
    EXPECT_EQ(frame.y, 240);
    EXPECT_EQ(sizeof(Vector2D), 8u);
}

TEST(Math3DTest, VectorArithmetic)
{
    Vector3D a(1, 2, 3), b(4, -5, 6);
    expectNear(a + b, {5, -3, 9});
    expectNear(a - b, {-3, 7, -3});
    expectNear(a * 2.0f, {2, 4, 6});
    expectNear(a / 2.0f, {0.5f, 1, 1.5f});
    // 4 - 10 + 18 = 12. The cross product below is (27, 6, -13); its mixed signs show up a swapped
    // operand or a wrong sign in a single component.
    EXPECT_FLOAT_EQ(dot(a, b), 4 - 10 + 18);
    expectNear(cross(a, b), {2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4});
    expectNear(cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    EXPECT_FLOAT_EQ(lengthSquared({3, 4, 12}), 169);
    EXPECT_FLOAT_EQ(length({3, 4, 12}), 13);
    expectNear(normalize({0, 0, 5}), {0, 0, 1});
    // A zero vector has no direction: the result is not finite, and nothing traps.
    EXPECT_FALSE(std::isfinite(normalize({0, 0, 0}).x));
}

TEST(Math3DTest, LengthsAreComputedInDoublePrecision)
{
    // 1e20 squared overflows a float; in double the length comes out whole.
    EXPECT_FLOAT_EQ(length({1e20f, 0, 0}), 1e20f);
    // The other end of the range: the squares, 9e-60 and 16e-60, are far below the smallest float
    // and would vanish to a length of 0. In double their sum is 25e-60, whose root is 5e-30.
    EXPECT_FLOAT_EQ(length({3e-30f, 4e-30f, 0}), 5e-30f);
}

TEST(Math3DTest, TransformPointAddsTheTranslationRowAndDoesNotDivide)
{
    expectNear(transformPoint({1, 2, 3}, identityMatrix), {1, 2, 3});
    Matrix3D moved = identityMatrix;
    moved._41 = 10;
    moved._42 = 20;
    moved._43 = 30;
    expectNear(transformPoint({1, 2, 3}, moved), {11, 22, 33});
    // A fourth column other than (0, 0, 0, 1), as in a projection: w is not divided out.
    Matrix3D projective = identityMatrix;
    // With _34 = 1 and _44 = 0 the fourth component of the product is z, here 8. Dividing by it
    // would give (0.25, 0.5, 1) instead of the point unchanged.
    projective._34 = 1;
    projective._44 = 0;
    expectNear(transformPoint({2, 4, 8}, projective), {2, 4, 8});
    // Row vectors: p * M takes x from the first column.
    expectNear(transformPoint({1, 0, 0}, A), {1 + 13, 2 + 14, 3 + 15});
}

TEST(Math3DTest, ProductsAreOrdinaryAndApplyTheLeftFactorFirst)
{
    EXPECT_TRUE(identical(multiply(A, identityMatrix), A));
    EXPECT_TRUE(identical(multiply(identityMatrix, A), A));
    Matrix3D ab = multiply(A, B);
    // C_12 = 1*0 + 2*3 + 3*0 + 4*6; C_43 = 13*1 + 14*0 + 15*4 + 16*7.
    EXPECT_FLOAT_EQ(ab._12, 30);
    EXPECT_FLOAT_EQ(ab._43, 185);
    // The order matters for this pair: the first element is 1*2 + 2*0 + 3*1 + 4*5 = 25 in A * B,
    // but 2*1 + 0*5 + 1*9 + 0*13 = 11 in B * A.
    Matrix3D ba = multiply(B, A);
    EXPECT_FALSE(identical(ab, ba));
    // p * (A * B) = (p * A) * B, with A and B affine.
    Matrix3D turn = rotationZ(0.5f), shift = identityMatrix;
    shift._41 = 3;
    Vector3D p(1, 2, 3);
    // The turn comes first, so the shift adds a plain 3 to x. With the factors exchanged the shift
    // would be turned too, adding about 2.63 to x and -1.44 to y. The wider tolerance leaves room
    // for the rounding of two separate transforms.
    expectNear(
        transformPoint(p, multiply(turn, shift)), transformPoint(transformPoint(p, turn), shift), 1e-5f);
    // All sixteen elements are scaled, _44 included (16 becomes 32), so this is arithmetic on the
    // matrix and not a geometric scaling. Doubling a float is exact, hence the equality test.
    Matrix3D twice = scaleMatrix(A, 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((&twice._11)[i], 2 * (&A._11)[i]);
}

TEST(Math3DTest, AxisRotations)
{
    // The float nearest to pi/2 has a cosine of about -4e-8 rather than 0, so the turned axes can
    // only be compared within a tolerance.
    const float quarter = static_cast<float>(std::numbers::pi / 2);
    struct Case {
        const char* name;
        Matrix3D rotation;
        Vector3D from, to;
    };
    const Case cases[] = {
        {"y by pi/2 takes x to z", rotationY(quarter), {1, 0, 0}, {0, 0, 1}},
        {"y by pi/2 takes z to -x", rotationY(quarter), {0, 0, 1}, {-1, 0, 0}},
        {"x by pi/2 takes y to -z", rotationX(quarter), {0, 1, 0}, {0, 0, -1}},
        {"x by pi/2 takes z to y", rotationX(quarter), {0, 0, 1}, {0, 1, 0}},
        {"z by pi/2 takes x to -y", rotationZ(quarter), {1, 0, 0}, {0, -1, 0}},
        {"z by pi/2 takes y to x", rotationZ(quarter), {0, 1, 0}, {1, 0, 0}},
        {"no angle, no turn", rotationX(0), {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(transformPoint(c.from, c.rotation), c.to);
    }
    Matrix3D y = rotationY(0.3f);
    EXPECT_FLOAT_EQ(y._11, std::cos(0.3f));
    // The signs fix the sense of the turn for row vectors: x = (1, 0, 0) picks the first row and
    // so moves towards +z, as in the table above.
    EXPECT_FLOAT_EQ(y._13, std::sin(0.3f));
    EXPECT_FLOAT_EQ(y._31, -std::sin(0.3f));
    EXPECT_EQ(y._44, 1.0f);
}

TEST(Math3DTest, BlocksMultiplyAndScale)
{
    const Matrix3x3 a = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    const Matrix3x3 identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Matrix3x3 same = multiply3(a, identity);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ((&same._11)[i], (&a._11)[i]);
    Matrix3x3 square = multiply3(a, a);
    // Row by column: 1*1 + 2*4 + 3*7 = 30, and below 7*3 + 8*6 + 10*10 = 169. Scaling by 0.5 takes
    // _32 from 8 to 4.
    EXPECT_FLOAT_EQ(square._11, 1 + 8 + 21);
    EXPECT_FLOAT_EQ(square._33, 21 + 48 + 100);
    EXPECT_FLOAT_EQ(scale3(a, 0.5f)._32, 4);
}

TEST(Math3DTest, FacingRotationTurnsPlusZOntoTheDirection)
{
    struct Case {
        const char* name;
        Vector3D direction;
    };
    const Case cases[] = {
        {"along +z, scaled", {0, 0, 5}},
        {"along +x", {1, 0, 0}},
        {"along -z", {0, 0, -2}},
        {"up and across", {1, 2, -3}},
        {"slightly down", {-4, -0.5f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The directions are passed at whatever length they have; the block must come out as a
        // rotation all the same, so the function has to normalise for itself.
        Matrix3x3 r = facingRotation(c.direction);
        expectNear(apply3({0, 0, 1}, r), normalize(c.direction), 1e-6f);
        // A rotation: rows stay unit length and at right angles.
        Vector3D x(r._11, r._12, r._13), y(r._21, r._22, r._23);
        EXPECT_NEAR(length(x), 1, 1e-6f);
        EXPECT_NEAR(dot(x, y), 0, 1e-6f);
    }
    // Any roll about z also takes +z to itself, so the check on the direction alone would miss
    // one. Comparing the whole block with the identity shows that no roll is added.
    Matrix3x3 straight = facingRotation({0, 0, 5});
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR((&straight._11)[i], identity[i], 1e-7f);
}

TEST(Math3DTest, FacingRotationWithoutHeadingIsTheIdentity)
{
    // Straight up, straight down and the zero vector have no x or z part to take a heading from.
    // The caller gets no turn at all, not a tilt: for (0, 3, 0), +z stays at +z.
    for (Vector3D d : {Vector3D(0, 3, 0), Vector3D(0, -1, 0), Vector3D(0, 0, 0)}) {
        Matrix3x3 r = facingRotation(d);
        EXPECT_EQ(r._11, 1.0f);
        EXPECT_EQ(r._22, 1.0f);
        EXPECT_EQ(r._33, 1.0f);
        EXPECT_EQ(r._12, 0.0f);
    }
}

TEST(Math3DTest, OrientationRowsAreSideUpAndDirection)
{
    // The side row agrees with up x direction: (0, 1, 0) x (0, 0, 1) = (1, 0, 0). The lengths 4
    // and 2 must disappear from the rows.
    Matrix3x3 o = orientation({0, 0, 4}, {0, 2, 0});
    expectNear({o._11, o._12, o._13}, {1, 0, 0});
    expectNear({o._21, o._22, o._23}, {0, 1, 0});
    expectNear({o._31, o._32, o._33}, {0, 0, 1});
    // Up is normalised only, not straightened against the direction.
    Matrix3x3 tilted = orientation({0, 0, 1}, {0, 1, 1});
    // (0, 1, 1) has length sqrt(2), so each part becomes about 0.707. This up row is not at right
    // angles to the direction row, so a caller who needs a pure rotation must pass perpendicular
    // vectors.
    const float half = std::sqrt(0.5f);
    expectNear({tilted._21, tilted._22, tilted._23}, {0, half, half});
}
