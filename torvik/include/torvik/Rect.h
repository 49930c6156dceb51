// The library's rectangle: four signed 32-bit values with inclusive right and bottom edges, so
// (0, 0, 9, 9) covers 10 x 10 pixels. Right below left, or bottom above top, is empty.
#pragma once

struct Rect {
    int left;
    int top;
    int right;
    int bottom;
};

// True when the rectangle covers no pixel.
inline bool isEmpty(const Rect& r) { return r.right < r.left || r.bottom < r.top; }
