// The mouse's built-in pointer: an 11 x 19 raw 24-bit image (black outline, grey and white
// body, the rest in the key colour 0, 0, 248), kept zlib-compressed in the library.
#pragma once

class Drawable;
struct IDirectDrawSurface4;

// The compressed raw image.
extern const unsigned char builtInPointer[];
extern const int builtInPointerSize;

// The built-in pointer read through a memory and an inflating filter, as a new bitmap in the
// layout of `like` (the surface it will be drawn on); null when it cannot be made.
Drawable* loadBuiltInPointer(IDirectDrawSurface4* like);
