// The library's rectangle: four signed 32-bit values with inclusive right and bottom edges, so
// (0, 0, 9, 9) covers 10 x 10 pixels. Right below left, or bottom above top, is empty.
#pragma once

// A rectangle of pixels, edges inclusive.
struct Rect {
    // The leftmost column.
    int left;
    // The top row.
    int top;
    // The rightmost column (inclusive).
    int right;
    // The bottom row (inclusive).
    int bottom;
};

// True when the rectangle covers no pixel.
inline bool isEmpty(const Rect& r) { return r.right < r.left || r.bottom < r.top; }
