// The kept swscale context (Scaler.h).
#include "media/Scaler.h"

#include <algorithm>

namespace platform::media {

SwsContext* Scaler::to(int width, int height, AVPixelFormat from, int toWidth, int toHeight, AVPixelFormat to)
{
    const int wanted[4] = {width, height, toWidth, toHeight};
    if (context && from == madeFrom && to == madeTo && std::equal(wanted, wanted + 4, made))
        return context;
    sws_freeContext(context);
    // Same-size conversions take swscale's unscaled paths whatever the filter; SWS_BILINEAR
    // serves the scaled ones.
    context
        = sws_getContext(width, height, from, toWidth, toHeight, to, SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::copy(wanted, wanted + 4, made);
    madeFrom = from;
    madeTo = to;
    return context;
}

}  // namespace platform::media
