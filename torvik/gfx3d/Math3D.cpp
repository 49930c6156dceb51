// The 3D layer's vector and matrix arithmetic: every sum of products in double precision, each
// result rounded once to float when it is stored.
#include "torvik/Math3D.h"

#include <cmath>

// Does the vector and matrix arithmetic for placing and turning objects. Points are row vectors
// multiplied from the left, so in `multiply(a, b)` the effect of `a` comes first and translation
// sits in the fourth row. Inputs are widened to double, and results are built in fresh values, so
// a caller may assign a product back to one of its own operands. The functions share no changing
// state and can be called in any order.
const Matrix3D identityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

namespace {

// Element (row, column) of a matrix, both 0-based, in the storage order of the record.
double at(const Matrix3D& m, int row, int column) { return (&m._11)[row * 4 + column]; }
float& at(Matrix3D& m, int row, int column) { return (&m._11)[row * 4 + column]; }
// The stride is 3 here and 4 above, so both rely on the elements lying row after row without gaps:
// (3, 0) of the larger matrix is element 12, `_41`.
double at(const Matrix3x3& m, int row, int column) { return (&m._11)[row * 3 + column]; }
float& at(Matrix3x3& m, int row, int column) { return (&m._11)[row * 3 + column]; }

Matrix3x3 rows(const Vector3D& first, const Vector3D& second, const Vector3D& third)
{
    return {first.x, first.y, first.z, second.x, second.y, second.z, third.x, third.y, third.z};
}

}  // namespace

float lengthSquared(const Vector3D& v)
{
    return static_cast<float>(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

float length(const Vector3D& v)
{
    return static_cast<float>(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
}

// A zero vector divides 0 by 0 and gives not-a-number components, so the caller must rule it out
// where that matters.
Vector3D normalize(const Vector3D& v)
{
    double size = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    return {static_cast<float>(v.x / size), static_cast<float>(v.y / size), static_cast<float>(v.z / size)};
}

float dot(const Vector3D& a, const Vector3D& b)
{
    return static_cast<float>(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

Vector3D cross(const Vector3D& a, const Vector3D& b)
{
    return {static_cast<float>(double(a.y) * b.z - double(a.z) * b.y),
        static_cast<float>(double(a.z) * b.x - double(a.x) * b.z),
        static_cast<float>(double(a.x) * b.y - double(a.y) * b.x)};
}

Matrix3D multiply(const Matrix3D& a, const Matrix3D& b)
{
    Matrix3D c;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += at(a, i, k) * at(b, k, j);
            at(c, i, j) = static_cast<float>(sum);
        }
    return c;
}

// Scales all sixteen elements, `_44` and the translation row included.
Matrix3D scaleMatrix(const Matrix3D& m, float s)
{
    Matrix3D scaled;
    for (int i = 0; i < 16; ++i)
        (&scaled._11)[i] = static_cast<float>(double((&m._11)[i]) * s);
    return scaled;
}

Vector3D transformPoint(const Vector3D& p, const Matrix3D& m)
{
    // The implied fourth coordinate of 1 is what brings in the translation row. The fourth column
    // is not evaluated and nothing is divided by it, so the matrix has to be affine.
    double point[4] = {p.x, p.y, p.z, 1.0};
    float result[3];
    for (int j = 0; j < 3; ++j) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k)
            sum += point[k] * at(m, k, j);
        result[j] = static_cast<float>(sum);
    }
    return {result[0], result[1], result[2]};
}

// With row vectors a positive angle turns +y towards -z: at 90 degrees (0, 1, 0) becomes about (0,
// 0, -1).
Matrix3D rotationX(float angle)
{
    float c = static_cast<float>(std::cos(double(angle)));
    float s = static_cast<float>(std::sin(double(angle)));
    return {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1};
}

Matrix3D rotationY(float angle)
{
    float c = static_cast<float>(std::cos(double(angle)));
    float s = static_cast<float>(std::sin(double(angle)));
    return {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
}

Matrix3D rotationZ(float angle)
{
    float c = static_cast<float>(std::cos(double(angle)));
    float s = static_cast<float>(std::sin(double(angle)));
    return {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix3x3 multiply3(const Matrix3x3& a, const Matrix3x3& b)
{
    Matrix3x3 c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += at(a, i, k) * at(b, k, j);
            at(c, i, j) = static_cast<float>(sum);
        }
    return c;
}

Matrix3x3 scale3(const Matrix3x3& m, float s)
{
    Matrix3x3 scaled;
    for (int i = 0; i < 9; ++i)
        (&scaled._11)[i] = static_cast<float>(double((&m._11)[i]) * s);
    return scaled;
}

// Builds a rotation whose third row is the unit direction and whose first row has no y part, so
// there is no roll. For d = (3, 0, 4) the size is 5, r is 1, c is 0.8 and s is 0.6, giving rows
// (0.8, 0, -0.6), (0, 1, 0) and (0.6, 0, 0.8).
Matrix3x3 facingRotation(const Vector3D& d)
{
    double size = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    double dx = d.x / size, dy = d.y / size, dz = d.z / size;
    double r = std::sqrt(dx * dx + dz * dz);
    // Straight up or down (or no direction at all) leaves no heading to turn to.
    if (!(r > 0.0))
        return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double c = dz / r, s = dx / r;
    // Rx * Ry with Ry = (c, 0, -s), (0, 1, 0), (s, 0, c) and Rx = (1, 0, 0), (0, r, -dy), (0, dy, r).
    double product[3][3] = {
        {c, 0.0, -s},
        {-dy * s, r, -dy * c},
        {r * s, dy, r * c},
    };
    Matrix3x3 result;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            at(result, i, j) = static_cast<float>(product[i][j]);
    return result;
}

// `up` is normalised but not made perpendicular to `dir`, so the result is a pure rotation only
// when the two already are.
Matrix3x3 orientation(const Vector3D& dir, const Vector3D& up)
{
    Vector3D d = normalize(dir);
    Vector3D u = normalize(up);
    return rows(cross(u, d), u, d);
}
