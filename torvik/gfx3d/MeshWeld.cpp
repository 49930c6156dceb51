// PointWelder: the spatial hash behind welding (see MeshWeld.h for why the first match among
// the touched cells is the first in insertion order).
#include "gfx3d/MeshWeld.h"

#include "gfx3d/MeshFinalize.h"

#include <algorithm>
#include <cmath>

namespace {

// Cell coordinates are clamped here; clamping keeps their order, so neighbours stay neighbours
// (far-away cells only share a slot).
constexpr double farthestCell = 1073741824.0;
// Beyond this tolerance every position is compared with every earlier one.
constexpr double widestCell = 1e30;
// Rounding of the squared distance may let a match lie a few ulps beyond sqrt(limit).
constexpr double reachMargin = 1.0 + 1e-4;

std::size_t hashCell(std::int32_t x, std::int32_t y, std::int32_t z)
{
    std::uint64_t h = static_cast<std::uint32_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE3D27D4EB4Full;
    h ^= static_cast<std::uint32_t>(z) * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

bool finite(const Vector3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

PointWelder::PointWelder(float limit, std::size_t expected)
    : limit(limit)
{
    points.reserve(expected);
    next.reserve(expected);
    if (!(limit >= 0.0f)) {
        mode = Mode::Never;
        return;
    }
    reach = std::sqrt(double(limit)) * reachMargin;
    cellSize = 8.0 * reach;
    if (!(cellSize <= widestCell)) {
        mode = Mode::OneCell;
        return;
    }
    mode = Mode::Cells;
    std::size_t size = 64;
    while (size < expected * 2)
        size *= 2;
    table.assign(size, Cell{});
}

std::int32_t PointWelder::cellOf(double coordinate) const
{
    double cell = std::clamp(std::floor(coordinate / cellSize), -farthestCell, farthestCell);
    return static_cast<std::int32_t>(cell);
}

PointWelder::Cell* PointWelder::find(std::int32_t x, std::int32_t y, std::int32_t z)
{
    std::size_t mask = table.size() - 1;
    for (std::size_t slot = hashCell(x, y, z) & mask; table[slot].head >= 0; slot = (slot + 1) & mask) {
        Cell& cell = table[slot];
        if (cell.x == x && cell.y == y && cell.z == z)
            return &cell;
    }
    return nullptr;
}

void PointWelder::insertCell(std::int32_t x, std::int32_t y, std::int32_t z, int point)
{
    if ((used + 1) * 2 > table.size())
        grow();
    std::size_t mask = table.size() - 1;
    std::size_t slot = hashCell(x, y, z) & mask;
    while (table[slot].head >= 0)
        slot = (slot + 1) & mask;
    ++used;
    table[slot] = Cell{x, y, z, point, point};
}

void PointWelder::grow()
{
    std::vector<Cell> old = std::move(table);
    table.assign(old.size() * 2, Cell{});
    std::size_t mask = table.size() - 1;
    for (const Cell& cell : old) {
        if (cell.head < 0)
            continue;
        std::size_t slot = hashCell(cell.x, cell.y, cell.z) & mask;
        while (table[slot].head >= 0)
            slot = (slot + 1) & mask;
        table[slot] = cell;
    }
}

int PointWelder::firstInCell(const Cell& cell, const Vector3D& p, int best) const
{
    // A cell's points are in insertion order: the first match is its smallest index.
    for (int q = cell.head; q >= 0 && (best < 0 || q < best); q = next[q]) {
        if (squaredDistance(p, points[q]) <= limit)
            return q;
    }
    return best;
}

int PointWelder::append(const Vector3D& p)
{
    points.push_back(p);
    next.push_back(-1);
    return static_cast<int>(points.size() - 1);
}

int PointWelder::weld(const Vector3D& p)
{
    if (mode == Mode::Never)
        return append(p);
    if (mode == Mode::OneCell) {
        for (std::size_t q = 0; q < points.size(); ++q) {
            if (squaredDistance(p, points[q]) <= limit)
                return static_cast<int>(q);
        }
        return append(p);
    }
    // A position that is not finite is farther than any finite limit from everything.
    if (!finite(p))
        return append(p);

    std::int32_t low[3] = {cellOf(p.x - reach), cellOf(p.y - reach), cellOf(p.z - reach)};
    std::int32_t high[3] = {cellOf(p.x + reach), cellOf(p.y + reach), cellOf(p.z + reach)};
    int best = -1;
    for (std::int32_t x = low[0]; x <= high[0]; ++x)
        for (std::int32_t y = low[1]; y <= high[1]; ++y)
            for (std::int32_t z = low[2]; z <= high[2]; ++z)
                if (const Cell* cell = find(x, y, z))
                    best = firstInCell(*cell, p, best);
    if (best >= 0)
        return best;

    int index = append(p);
    std::int32_t x = cellOf(p.x), y = cellOf(p.y), z = cellOf(p.z);
    if (Cell* cell = find(x, y, z)) {
        next[cell->tail] = index;
        cell->tail = index;
    } else {
        insertCell(x, y, z, index);
    }
    return index;
}
