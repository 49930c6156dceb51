// Dumps of forgotten bitmaps: the file name "DIAG" + n + ".bmp" (n formatted as a String from a
// double), created or truncated for binary output, and the bitmap's own BMP writer into it.
#include "core/DiagDump.h"

#include <cstring>
#include <fstream>

#include "torvik/Drawable.h"
#include "torvik/String.h"
#include "torvik/Tracked.h"

void dumpForgottenInterface(Tracked* object, int number)
{
    const char* typeName = object->getTypeName();
    if (!typeName || std::strcmp(typeName, "Bitmap") != 0)
        return;
    const String fileName = String("DIAG") + String(static_cast<double>(number)) + String(".bmp");
    std::ofstream out(fileName.c_str(), std::ios::out | std::ios::binary | std::ios::trunc);
    writeForgottenBitmap(object, out);
}

void writeForgottenBitmap(Tracked* object, std::ostream& out)
{
    if (auto* bitmap = dynamic_cast<Drawable*>(object))
        bitmap->writeImage(out, 1);
}
