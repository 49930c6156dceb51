// The mouse's own pointer bitmaps: off-screen bitmaps in the layout of a given surface, made by
// a DirectDraw object of their own, for the pointer image the mouse keeps (a copy of the
// caller's image, or the built-in one read from a raw 24-bit image). They are tracked like every
// bitmap and ended with `release`.
#pragma once

#include <istream>

class Drawable;
struct IDirectDrawSurface4;

// A copy of `image`: same size and colour key, system memory when it is, transparent flag 1;
// null for a null image or when no surface can be made.
Drawable* copyPointerImage(Drawable* image);

// A raw 24-bit image (width, height, 24, then red, green, blue per pixel, rows from the top) as
// a bitmap in the layout of `like` (5-6-5 without one); null for a damaged or cut image.
Drawable* readPointerImage(std::istream& in, IDirectDrawSurface4* like);
