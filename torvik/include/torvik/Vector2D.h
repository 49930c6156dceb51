// Vector2D: two whole numbers, a position or a size (x is the horizontal part, y the vertical).
// A plain 8-byte record, copied by value.
#pragma once

// A position or a size in whole pixels.
struct Vector2D {
    // The horizontal part.
    int x;
    // The vertical part.
    int y;
};
