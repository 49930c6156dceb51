// The oriented copy of a builder: the test lines, the hit test, and the hierarchy of boxes that
// hands each line the faces it can meet.
//
// A line meets a face when the point where it crosses the face's plane passes the area test:
// the three triangles that point makes with the edges exceed the face's area by less than
// 0.0001. So a face is met not only on its triangle but in a region around it, wide for small
// or thin faces; each face's box holds that whole region (reachOf shows why), so leaving out
// the faces whose box the line misses changes no count. Faces whose region has no bound are
// handed to every line.
#include "gfx3d/MeshRepair.h"
#include "gfx3d/MeshBuilderImpl.h"
#include "torvik/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace repair {

namespace {

constexpr double sameCoordinate = 1e-10;
constexpr double areaTolerance = 0.0001;

Point operator+(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point operator*(const Point& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dotOf(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point pointOf(const Vector3D& v) { return {v.x, v.y, v.z}; }

// The area of (a, b, c) from u = b - a and v = c - b.
double areaOf(const Point& a, const Point& b, const Point& c)
{
    const Point u = b - a, v = c - b;
    const double uv = dotOf(u, v);
    const double q = dotOf(u, u) * dotOf(v, v) - uv * uv;
    return q > 0.0 ? std::sqrt(0.25 * q) : 0.0;
}

// The corner pair (A, B) of each test line, as corner numbers.
constexpr int lineCorners[13][2] = {
    {0, 0}, {0, 1}, {1, 2}, {2, 0}, {0, 1}, {1, 2}, {2, 0}, {0, 1}, {1, 2}, {2, 0}, {0, 1}, {1, 2}, {2, 0}};

struct Box {
    Point low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::infinity()};
    Point high{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()};

    void add(const Box& other)
    {
        low = {std::min(low.x, other.low.x), std::min(low.y, other.low.y), std::min(low.z, other.low.z)};
        high = {
            std::max(high.x, other.high.x), std::max(high.y, other.high.y), std::max(high.z, other.high.z)};
    }
};

double axisOf(const Point& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// Whether the infinite line crosses the box.
bool lineMeets(const TestLine& line, const Box& box)
{
    double enter = -std::numeric_limits<double>::infinity();
    double leave = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const double o = axisOf(line.origin, axis), s = axisOf(line.direction, axis);
        const double low = axisOf(box.low, axis), high = axisOf(box.high, axis);
        if (s == 0.0) {
            if (o < low || o > high)
                return false;
            continue;
        }
        double t0 = (low - o) / s, t1 = (high - o) / s;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

// A box around everything where the area test of `face` can pass, or false when that region
// is not bounded (a face of no area). In the face's plane the test's excess is the sum, over
// the edges e the point lies outside of, of |e| times its distance from e's line, so a passing
// point lies outside no edge by t / |e| or more: inside the triangle with each edge pushed out
// by that much. Off the plane every distance only grows, and the excess is at least
// h P / 2 - A at a height h (P the perimeter).
bool reachOf(const FacePlane& face, Box& box)
{
    const Point* p = face.corner;
    const double area = areaOf(p[0], p[1], p[2]);
    Point along[3];
    double length[3];
    double size = 0.0;
    for (int e = 0; e < 3; ++e) {
        along[e] = p[(e + 1) % 3] - p[e];
        length[e] = std::sqrt(dotOf(along[e], along[e]));
        size = std::max({size, std::fabs(p[e].x), std::fabs(p[e].y), std::fabs(p[e].z)});
    }
    if (!(area > 0.0) || !(length[0] > 0.0) || !(length[1] > 0.0) || !(length[2] > 0.0))
        return false;
    const double longest = std::max({length[0], length[1], length[2]});
    // Twice the tolerance, and more for large coordinates, covers the rounding of the test.
    const double tolerance = 2.0 * areaTolerance + 1e-9 * longest * (longest + size);
    const double height = 2.0 * (area + tolerance) / (length[0] + length[1] + length[2]);
    for (int corner = 0; corner < 3; ++corner) {
        // The corner between the edge leaving it (e1) and the edge arriving (e2, reversed):
        // moving e1 out by d1 and e2 by d2 moves it by -(d2 u1 + d1 u2) / sin w.
        const int e1 = corner, e2 = (corner + 2) % 3;
        const Point u1 = along[e1] * (1.0 / length[e1]);
        const Point u2 = along[e2] * (-1.0 / length[e2]);
        const double sine = 2.0 * area / (length[e1] * length[e2]);
        const double d1 = tolerance / length[e1], d2 = tolerance / length[e2];
        const Point moved = p[corner] - (u1 * d2 + u2 * d1) * (1.0 / sine);
        box.add(Box{moved, moved});
    }
    const double margin = height + 1e-9 * (size + longest) + 1e-12;
    box.low = box.low - Point{margin, margin, margin};
    box.high = box.high + Point{margin, margin, margin};
    return std::isfinite(box.low.x) && std::isfinite(box.low.y) && std::isfinite(box.low.z)
        && std::isfinite(box.high.x) && std::isfinite(box.high.y) && std::isfinite(box.high.z);
}

// A bounding-volume hierarchy over the faces' reach boxes; faces whose reach is unbounded or
// larger than the whole model are tested by every line.
class FaceHierarchy {
public:
    explicit FaceHierarchy(const std::vector<FacePlane>& planes)
    {
        std::vector<Box> boxes(planes.size());
        Box model;
        for (const FacePlane& plane : planes)
            for (const Point& c : plane.corner)
                model.add(Box{c, c});
        const double modelSize
            = std::max({model.high.x - model.low.x, model.high.y - model.low.y, model.high.z - model.low.z});
        for (std::size_t j = 0; j < planes.size(); ++j) {
            const Point& m = planes[j].normal;
            // Without a normal no line crosses the plane.
            if (m.x == 0.0 && m.y == 0.0 && m.z == 0.0)
                continue;
            const bool bounded = reachOf(planes[j], boxes[j]);
            const Point extent = boxes[j].high - boxes[j].low;
            if (!bounded || !(std::max({extent.x, extent.y, extent.z}) <= 4.0 * modelSize)) {
                always.push_back(static_cast<int>(j));
                continue;
            }
            order.push_back(static_cast<int>(j));
        }
        faceBoxes = std::move(boxes);
        if (!order.empty())
            build(0, static_cast<int>(order.size()));
    }

    template <typename Visit> void meet(const TestLine& line, Visit&& visit) const
    {
        for (int j : always)
            visit(j);
        if (nodes.empty())
            return;
        // A line without a direction crosses the planes along z.
        TestLine query = line;
        const Point& s = line.direction;
        if (s.x == 0.0 && s.y == 0.0 && s.z == 0.0)
            query.direction.z = 1.0;
        std::vector<int>& stack = pending;
        stack.assign(1, 0);
        while (!stack.empty()) {
            const Node& node = nodes[stack.back()];
            stack.pop_back();
            if (!lineMeets(query, node.box))
                continue;
            if (node.count > 0) {
                for (int n = node.first; n < node.first + node.count; ++n)
                    if (lineMeets(query, faceBoxes[order[n]]))
                        visit(order[n]);
                continue;
            }
            stack.push_back(node.first);
            stack.push_back(node.second);
        }
    }

private:
    struct Node {
        Box box;
        // Leaves: `count` faces of `order` from `first`; inner nodes (count 0): the two children.
        int first = 0;
        int second = 0;
        int count = 0;
    };
    static constexpr int leafSize = 4;

    int build(int begin, int end)
    {
        Box box, centres;
        for (int n = begin; n < end; ++n) {
            const Box& b = faceBoxes[order[n]];
            box.add(b);
            const Point c = (b.low + b.high) * 0.5;
            centres.add(Box{c, c});
        }
        const int at = static_cast<int>(nodes.size());
        nodes.push_back({box, begin, 0, end - begin});
        if (end - begin <= leafSize)
            return at;
        const Point extent = centres.high - centres.low;
        const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
        const int middle = begin + (end - begin) / 2;
        std::nth_element(
            order.begin() + begin, order.begin() + middle, order.begin() + end, [&](int a, int b) {
                return axisOf(faceBoxes[a].low + faceBoxes[a].high, axis)
                    < axisOf(faceBoxes[b].low + faceBoxes[b].high, axis);
            });
        const int first = build(begin, middle);
        const int second = build(middle, end);
        nodes[at].first = first;
        nodes[at].second = second;
        nodes[at].count = 0;
        return at;
    }

    std::vector<Box> faceBoxes;
    std::vector<int> order;
    std::vector<int> always;
    std::vector<Node> nodes;
    mutable std::vector<int> pending;
};

}  // namespace

std::vector<FacePlane> facePlanesOf(
    const std::vector<BuilderVertex>& vertices, const std::vector<BuilderFace>& faces)
{
    std::vector<FacePlane> planes(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const Vector3D& p0 = vertices[faces[f].vertex[0]].position;
        const Vector3D& p1 = vertices[faces[f].vertex[1]].position;
        const Vector3D& p2 = vertices[faces[f].vertex[2]].position;
        planes[f].corner[0] = pointOf(p0);
        planes[f].corner[1] = pointOf(p1);
        planes[f].corner[2] = pointOf(p2);
        planes[f].normal = pointOf(faceNormalOf(p0, p1, p2));
    }
    return planes;
}

TestLine testLineOf(const FacePlane& face, int k)
{
    const Point* p = face.corner;
    const Point centre = (p[0] + p[1] + p[2]) * (1.0 / 3.0);
    const Point middle = (p[lineCorners[k][0]] + p[lineCorners[k][1]]) * 0.5;
    const Point towards = middle - centre;
    TestLine line;
    line.origin = k <= 3 ? centre : k <= 10 ? centre + towards * 0.7 : centre + towards * 0.95;
    const bool leans = (k >= 1 && k <= 3) || k >= 7;
    line.direction = leans ? face.normal + towards : face.normal;
    return line;
}

int hitOf(const TestLine& line, const FacePlane& face, const FacePlane& other)
{
    const Point& o = line.origin;
    const Point& s = line.direction;
    const Point& m = other.normal;
    const Point* c = other.corner;
    const double level = dotOf(m, c[0]);
    // The crossing, with the first coordinate along which the line moves as the parameter.
    Point at;
    if (s.x != 0.0) {
        const double ry = s.y / s.x, rz = s.z / s.x;
        const double denominator = m.x + m.y * ry + m.z * rz;
        if (denominator == 0.0)
            return 0;
        at.x = (level - m.y * (o.y - o.x * ry) - m.z * (o.z - o.x * rz)) / denominator;
        at.y = o.y + (at.x - o.x) * ry;
        at.z = o.z + (at.x - o.x) * rz;
    } else if (s.y != 0.0) {
        const double rz = s.z / s.y;
        const double denominator = m.y + m.z * rz;
        if (denominator == 0.0)
            return 0;
        at.x = o.x;
        at.y = (level - m.x * o.x - m.z * (o.z - o.y * rz)) / denominator;
        at.z = o.z + (at.y - o.y) * rz;
    } else {
        if (m.z == 0.0)
            return 0;
        at.x = o.x;
        at.y = o.y;
        at.z = (level - m.x * o.x - m.y * o.y) / m.z;
    }
    if (std::fabs(at.x - o.x) <= sameCoordinate && std::fabs(at.y - o.y) <= sameCoordinate
        && std::fabs(at.z - o.z) <= sameCoordinate)
        return 0;
    const double excess
        = areaOf(at, c[0], c[1]) + areaOf(at, c[1], c[2]) + areaOf(at, c[2], c[0]) - areaOf(c[0], c[1], c[2]);
    if (!(excess < areaTolerance))
        return 0;
    return dotOf(at - o, face.normal) < 0.0 ? -1 : 1;
}

int orientFaces(
    const std::vector<BuilderVertex>& vertices, std::vector<BuilderFace>& faces, ProgressListener* listener)
{
    const std::vector<FacePlane> planes = facePlanesOf(vertices, faces);
    const FaceHierarchy hierarchy(planes);
    const float share = 1.0f / static_cast<float>(faces.size());
    int flipped = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (listener)
            listener->progress(static_cast<float>(i) * share);
        const int flip = decideFace(planes, static_cast<int>(i),
            [&](const TestLine& line, auto&& visit) { hierarchy.meet(line, visit); });
        if (flip) {
            std::swap(faces[i].vertex[0], faces[i].vertex[1]);
            ++flipped;
        }
    }
    return flipped;
}

}  // namespace repair

MeshBuilder* MeshBuilderImpl::newOrientedCopy(ProgressListener* listener)
{
    for (const BuilderFace& face : faces)
        for (std::uint16_t index : face.vertex)
            if (index >= vertices.size()) {
                ReportError(TORVIK_BAD_INDEX, "newOrientedCopy: a face names a missing vertex");
                return nullptr;
            }
    auto* copy = new MeshBuilderImpl(*this);
    if (copy->getLastError() != 0) {
        copy->release();
        return nullptr;
    }
    const int flipped = repair::orientFaces(copy->vertices, copy->faces, listener);
    char line[64];
    std::snprintf(line, sizeof line, "%g Faces flipped normal.", static_cast<double>(flipped));
    ReportInfo(line, 3);
    return copy;
}
