// The frame decoder of a video stream (AVIStreamGetFrameOpen): any frame by index, decoded and
// converted to a packed device-independent bitmap.
#pragma once

#include "platform/media.h"

namespace platform::media {

// A decoder on stream `index` of the AVI file `path` with `length` frames, reading the file on
// its own; null when the stream's frames cannot be decoded.
PGETFRAME openFrameDecoder(const char* path, int index, LONG length);

}  // namespace platform::media
