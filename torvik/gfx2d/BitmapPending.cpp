// The operations whose work belongs to other parts of the library (text through the screen's
// font, 24-bit pixel data in and image files out). Until those parts take them over they
// answer a failure without touching the surface or the log.
#include "gfx2d/Bitmap.h"

int Bitmap::print(int, int, const char*, int) { return -1; }

int Bitmap::loadPixels(const unsigned char*, int, int, int) { return TORVIK_CANNOT_OFFER; }

int Bitmap::readPixels(std::istream&, int, int) { return TORVIK_CANNOT_OFFER; }

int Bitmap::writeImage(std::ostream&, int) { return TORVIK_CANNOT_OFFER; }
