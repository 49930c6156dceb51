// The mouse's built-in pointer: an 11 x 19 raw 24-bit image (black outline, grey and white
// body, the rest in the key colour 0, 0, 248), kept zlib-compressed in the library.
#pragma once

class Drawable;

// The compressed raw image.
extern const unsigned char builtInPointer[];
extern const int builtInPointerSize;

// The built-in pointer read through a memory and an inflating filter as a new bitmap (newBitmap
// from a stream, so a console with a screen must exist); null when it cannot be made.
Drawable* loadBuiltInPointer();
