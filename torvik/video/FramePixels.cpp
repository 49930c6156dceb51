// Row conversions of 16-bit frames (FramePixels.h): plain loops the compiler vectorises.
#include "video/FramePixels.h"

#include <cstring>

bool convert555Row(int formatCode, const uint16_t* in, uint16_t* out, int width)
{
    switch (formatCode) {
    case 0:
        for (int x = 0; x < width; ++x)
            out[x] = pixel555To565(in[x]);
        return true;
    case 1:
        std::memcpy(out, in, static_cast<size_t>(width) * 2);
        return true;
    case 2:
        for (int x = 0; x < width; ++x)
            out[x] = pixel555To444(in[x]);
        return true;
    default:
        return false;
    }
}
