// The operations whose work belongs to other parts of the library (text through the screen's
// font). Until those parts take them over they answer a failure without touching the surface
// or the log.
#include "gfx2d/Bitmap.h"

int Bitmap::print(int, int, const char*, int) { return -1; }
