// Vector2D: two whole numbers, a position or a size (x is the horizontal part, y the vertical).
// A plain 8-byte record, copied by value.
#pragma once

struct Vector2D {
    int x;
    int y;
};
