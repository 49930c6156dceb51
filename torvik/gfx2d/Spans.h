// Pixel-run primitives on plain 16-bit memory, shared by spans, rectangles and the software
// copies: the wide fill, and reversed copies for mirroring.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes `count` pixels of `colour` from `row` on, two or more pixels per store.
void fillSpan(uint16_t* row, int count, uint16_t colour);

// The same span on `rows` rows, `pitch` bytes apart, from `first` on.
void fillRows(uint16_t* first, ptrdiff_t pitch, int rows, int count, uint16_t colour);

// dst[i] = src[count - 1 - i] for i < count (the two runs do not overlap).
void copyReversed(uint16_t* dst, const uint16_t* src, int count);
