// The dump of a forgotten object at shutdown: a bitmap never released is written to
// "DIAG<n>.bmp" in the current directory so it can be looked at.
#pragma once

#include <iosfwd>

class Tracked;

// Writes the n-th forgotten object to "DIAG<n>.bmp" when its type name is exactly "Bitmap";
// other objects are not dumped. A file that cannot be created is skipped silently.
void dumpForgottenInterface(Tracked* object, int number);

// Writes the bitmap as a BMP image into `out`, an untranslated byte stream (possibly failed).
void writeForgottenBitmap(Tracked* bitmap, std::ostream& out);
