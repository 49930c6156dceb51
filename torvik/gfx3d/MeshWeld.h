// PointWelder: the distinct positions of a model, each new position welded to the first earlier
// one within the weld tolerance. The earlier positions sit in a spatial hash of cubic cells eight
// tolerances wide, so a position is compared only with those of the one to eight cells its
// tolerance box touches (mostly one or two); the smallest index matching there is the first in insertion
// order. Stands on the 3D math types.
#pragma once

#include "torvik/Math3D.h"

#include <cstdint>
#include <vector>

class PointWelder {
public:
    // `limit` is the largest squared distance that welds; a negative or NaN limit welds nothing.
    PointWelder(float limit, std::size_t expected);

    // The index of the first point within the limit of `p`, or of `p` appended as a new point.
    int weld(const Vector3D& p);
    const std::vector<Vector3D>& getPoints() const { return points; }

private:
    enum class Mode { Never, OneCell, Cells };
    // A slot of the table is free while its head is -1.
    struct Cell {
        std::int32_t x, y, z;
        int head = -1;
        int tail = -1;
    };

    std::int32_t cellOf(double coordinate) const;
    Cell* find(std::int32_t x, std::int32_t y, std::int32_t z);
    // A new cell holding `point` alone.
    void insertCell(std::int32_t x, std::int32_t y, std::int32_t z, int point);
    void grow();
    int firstInCell(const Cell& cell, const Vector3D& p, int best) const;
    int append(const Vector3D& p);

    Mode mode;
    double limit;
    double reach = 0.0;
    double cellSize = 1.0;
    std::vector<Vector3D> points;
    // The next point of the same cell, in insertion order (-1 ends a cell).
    std::vector<int> next;
    // Open addressing, a power of two in size; `used` cells in it.
    std::vector<Cell> table;
    std::size_t used = 0;
};
