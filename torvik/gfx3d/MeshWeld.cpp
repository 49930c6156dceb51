// PointWelder: the spatial hash behind welding (see MeshWeld.h for why the first match among
// the touched cells is the first in insertion order).
#include "gfx3d/MeshWeld.h"

#include "gfx3d/MeshFinalize.h"

#include <algorithm>
#include <cmath>

namespace {

// Cell coordinates are clamped here; clamping keeps their order, so neighbours stay neighbours.
constexpr double farthestCell = 1099511627776.0;
// Beyond this tolerance every position is compared with every earlier one.
constexpr double widestCell = 1e30;
// Rounding of the squared distance may let a match lie a few ulps beyond sqrt(limit).
constexpr double reachMargin = 1.0 + 1e-4;

std::uint64_t hashCell(std::int64_t x, std::int64_t y, std::int64_t z)
{
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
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
    cellSize = 4.0 * reach;
    if (!(cellSize <= widestCell)) {
        mode = Mode::OneCell;
        return;
    }
    mode = Mode::Cells;
    std::size_t size = 64;
    while (size < expected * 2)
        size *= 2;
    table.resize(size);
    occupied.assign(size, 0);
}

std::int64_t PointWelder::cellOf(double coordinate) const
{
    double cell = std::clamp(std::floor(coordinate / cellSize), -farthestCell, farthestCell);
    return static_cast<std::int64_t>(cell);
}

PointWelder::Cell* PointWelder::find(std::int64_t x, std::int64_t y, std::int64_t z)
{
    std::size_t mask = table.size() - 1;
    for (std::size_t slot = hashCell(x, y, z) & mask; occupied[slot]; slot = (slot + 1) & mask) {
        Cell& cell = table[slot];
        if (cell.x == x && cell.y == y && cell.z == z)
            return &cell;
    }
    return nullptr;
}

PointWelder::Cell& PointWelder::insertCell(std::int64_t x, std::int64_t y, std::int64_t z)
{
    if ((used + 1) * 2 > table.size())
        grow();
    std::size_t mask = table.size() - 1;
    std::size_t slot = hashCell(x, y, z) & mask;
    while (occupied[slot])
        slot = (slot + 1) & mask;
    occupied[slot] = 1;
    ++used;
    table[slot] = Cell{x, y, z, -1, -1};
    return table[slot];
}

void PointWelder::grow()
{
    std::vector<Cell> old = std::move(table);
    std::vector<std::uint8_t> wasOccupied = std::move(occupied);
    table.assign(old.size() * 2, Cell{});
    occupied.assign(old.size() * 2, 0);
    std::size_t mask = table.size() - 1;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (!wasOccupied[i])
            continue;
        std::size_t slot = hashCell(old[i].x, old[i].y, old[i].z) & mask;
        while (occupied[slot])
            slot = (slot + 1) & mask;
        occupied[slot] = 1;
        table[slot] = old[i];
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

    std::int64_t low[3] = {cellOf(p.x - reach), cellOf(p.y - reach), cellOf(p.z - reach)};
    std::int64_t high[3] = {cellOf(p.x + reach), cellOf(p.y + reach), cellOf(p.z + reach)};
    int best = -1;
    for (std::int64_t x = low[0]; x <= high[0]; ++x)
        for (std::int64_t y = low[1]; y <= high[1]; ++y)
            for (std::int64_t z = low[2]; z <= high[2]; ++z)
                if (const Cell* cell = find(x, y, z))
                    best = firstInCell(*cell, p, best);
    if (best >= 0)
        return best;

    int index = append(p);
    std::int64_t x = cellOf(p.x), y = cellOf(p.y), z = cellOf(p.z);
    Cell* cell = find(x, y, z);
    if (!cell)
        cell = &insertCell(x, y, z);
    if (cell->tail < 0)
        cell->head = index;
    else
        next[cell->tail] = index;
    cell->tail = index;
    return index;
}
