// A swscale context kept from one picture to the next while the conversion stays the same.
// sws_getCachedContext would do that, but it compares the formats after its own substitution of
// the deprecated full-range ones (the yuvj formats MJPEG decodes to) and so builds the whole
// context anew for every such picture, which costs about as much as converting it.
#pragma once

extern "C" {
#include <libswscale/swscale.h>
}

namespace platform::media {

class Scaler {
public:
    Scaler() = default;
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;
    ~Scaler() { sws_freeContext(context); }

    // The context from `from` pictures of `width` × `height` to `to` pictures of `toWidth` ×
    // `toHeight`, made when any of them changed; null when swscale has no such conversion.
    SwsContext* to(int width, int height, AVPixelFormat from, int toWidth, int toHeight, AVPixelFormat to);

private:
    SwsContext* context = nullptr;
    int made[4] = {};
    AVPixelFormat madeFrom = AV_PIX_FMT_NONE;
    AVPixelFormat madeTo = AV_PIX_FMT_NONE;
};

}  // namespace platform::media
