// Row conversions of 16-bit frames (FramePixels.h): plain loops the compiler vectorises, reading
// the bitmap's bytes where they are.
#include "video/FramePixels.h"

bool convert555Row(int formatCode, const unsigned char* in, uint16_t* out, int width)
{
    switch (formatCode) {
    case 0:
        for (int x = 0; x < width; ++x)
            out[x] = pixel555To565(pixel555At(in, x));
        return true;
    case 1:
        for (int x = 0; x < width; ++x)
            out[x] = pixel555At(in, x);
        return true;
    case 2:
        for (int x = 0; x < width; ++x)
            out[x] = pixel555To444(pixel555At(in, x));
        return true;
    default:
        return false;
    }
}
