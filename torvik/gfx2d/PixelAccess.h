// What the software copies share: colour conversion specialised for the two fast layouts (the
// same results as the pixel format's own conversion, without a call per pixel), and locking a
// pair of drawables for a copy from one into the other.
#pragma once

#include "gfx2d/PixelFormats.h"
#include "torvik/Drawable.h"

struct Convert565 {
    unsigned long split(unsigned p) const { return rgb565::split(p); }
    unsigned short make(int r, int g, int b) const { return rgb565::make(r, g, b); }
};

struct Convert555 {
    unsigned long split(unsigned p) const { return rgb555::split(p); }
    unsigned short make(int r, int g, int b) const { return rgb555::make(r, g, b); }
};

// Any other layout, through the drawable's own operations.
struct ConvertThrough {
    Drawable* d;
    unsigned long split(unsigned p) const { return d->splitColor(static_cast<unsigned short>(p)); }
    unsigned short make(int r, int g, int b) const { return d->makeColor(r, g, b); }
};

// Runs `body` with the converter that fits the drawable's format.
template <class Body> auto withConverter(Drawable* d, const PixelFormat* format, Body body)
{
    if (format && is565(*format))
        return body(Convert565{});
    if (format && is555(*format))
        return body(Convert555{});
    return body(ConvertThrough{d});
}

// Locks `dst` and then `src` with row tables, for reading and writing. On failure nothing stays
// locked and the failing lock's result is returned.
inline int lockForCopy(Drawable* dst, Drawable* src)
{
    int result = dst->lock(1, 0);
    if (result < 0)
        return result;
    result = src->lock(1, 0);
    if (result < 0)
        dst->unlock();
    return result;
}

// Unlocks the source, then the destination.
inline void unlockAfterCopy(Drawable* dst, Drawable* src)
{
    src->unlock();
    dst->unlock();
}
