// JPEG pictures (the frames of MJPEG streams) decoded by libjpeg-turbo straight into the frame
// decoder's bitmap: 24-bit blue-green-red, rows bottom-up, padded to 4 bytes. The decode is then
// the conversion, on whichever thread decodes. A picture so decoded travels as an AVFrame that
// holds the whole bitmap, header included, so that the lanes and the pool handle it as any other.
#pragma once

#include "media/Input.h"

#include <cstddef>
#include <memory>

namespace platform::media {

// The bytes of one row of a bitmap `width` pixels wide at `bits` a pixel, padded to 4.
size_t bitmapRowBytes(int width, int bits);
// Writes the BITMAPINFOHEADER of a bottom-up bitmap of that size at `bitmap`.
void writeBitmapHeader(unsigned char* bitmap, int width, int height, int bits);

// Whether frame decoders opened from now on decode JPEG pictures with libjpeg-turbo (the default)
// or leave them to FFmpeg like any other; tests compare the two.
void useTurboJpeg(bool use);
bool usingTurboJpeg();

// The bitmap a picture of this decoder holds, or null for a picture FFmpeg decoded.
const unsigned char* jpegBitmap(const AVFrame* picture);

// One lane's libjpeg-turbo decoder, for pictures of `width` × `height`.
class JpegPictures {
public:
    ~JpegPictures();
    JpegPictures(const JpegPictures&) = delete;
    JpegPictures& operator=(const JpegPictures&) = delete;

    // Null when libjpeg-turbo cannot start.
    static std::unique_ptr<JpegPictures> open(int width, int height);

    // Decodes `packet` into `picture` (its time the packet's); false, leaving `picture` empty,
    // for a packet that is no baseline or progressive YCbCr JPEG of the stream's size, or that
    // libjpeg-turbo finds damaged: FFmpeg then decodes it.
    bool decode(const AVPacket& packet, AVFrame* picture);

private:
    JpegPictures(void* handle, int width, int height);

    void* handle;
    int width;
    int height;
    size_t rowBytes;
    AVBufferPool* bitmaps;
};

}  // namespace platform::media
