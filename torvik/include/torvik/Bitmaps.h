// Memory bitmaps and image files: the factories of the drawables a program makes for itself.
// Each returns a Drawable over an off-screen surface of the display's pixel format, made through
// the console screen's DirectDraw object, so a console with a screen must exist first. The
// caller owns the result and gives it back with release.
//
// Two image formats travel through streams: the library's raw 24-bit format (width, height and
// bits per pixel as little-endian 32-bit values, then rows top to bottom of red, green, blue
// bytes, unpadded) and 24-bit uncompressed Windows BMP files. Drawable::writeImage writes both.
#pragma once

#include "torvik/Drawable.h"
#include "torvik/Export.h"

#include <iosfwd>

// Creation flags of the bitmap factories (other bits are ignored).
constexpr int TORVIK_BITMAP_SYSTEM_MEMORY = 1;  // put the surface in system memory
constexpr int TORVIK_BITMAP_RENDER_TARGET = 4;  // a surface the 3D device draws into, with a z-buffer

// A new bitmap of width x height. Null when there is no screen, or when the bitmap is wider than
// the screen, video memory is wanted and the screen is in video memory. When the platform
// refuses the surface the bitmap is still returned without one: check getLastResult() == 0.
TORVIK_API Drawable* newBitmap(int width, int height, int flags);

// A copy of `source`: its size, its pixels, its colour key, system memory when it is in system
// memory; the copy's transparent flag is 1. Null when `source` is null or the size check fails.
TORVIK_API Drawable* newBitmap(Drawable* source);

// A bitmap of width x height filled from `in`: a 32-bit bits-per-pixel value (24) and the raw
// rows. The bitmap is returned whatever the stream held; getLastResult tells -1113 for another
// bit depth (pixels untouched) and -1112 for a stream that ended early (the rows read so far
// stay). Null only as for newBitmap(width, height, flags).
TORVIK_API Drawable* newBitmap(std::istream& in, int width, int height, int flags);

// A bitmap read from a raw image or a 24-bit BMP file (the first two bytes, "BM", decide).
// Null when a BMP header is not 54 bytes of uncompressed 24-bit pixels in one plane; a BMP file
// that ends early keeps the rows read so far, with -1112 in getLastResult.
TORVIK_API Drawable* newBitmap(std::istream& in, int flags);

// Loads any BMP file the platform's image loader reads (every bit depth, palettes, RLE and
// bit-field codings, top-down rows) as a system-memory bitmap in the display's format. Null when
// the file cannot be loaded or the bitmap cannot be made.
TORVIK_API Drawable* loadBMP(const char* path);
