// Clipping of a line's end points to an inclusive clip rectangle, in place. The cut points are
// found as fractions of the line's length, then clamped to the rectangle, so a line that passes
// a corner outside the rectangle ends as a short mark on its border.
#pragma once

#include "torvik/Rect.h"

// False when the line is rejected (both ends beyond the same side); otherwise the end points
// lie inside `clip` on return.
bool clipLine(int& x1, int& y1, int& x2, int& y2, const Rect& clip);
