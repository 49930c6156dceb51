// JPEG pictures decoded by libjpeg-turbo (JpegPictures.h), through its TurboJPEG interface.
// Chroma is replicated, not interpolated (TJFLAG_FASTUPSAMPLE): that is how FFmpeg's own
// conversion of its decode upsamples, and the pictures must match it. The bitmaps come from a
// pool of the lane's, so that a picture handed out stays intact while the lane decodes on; they
// start zeroed, and libjpeg-turbo never writes the padding of their rows.
#include "media/JpegPictures.h"

#include "platform/media.h"

#include <atomic>
#include <cstring>
#include <turbojpeg.h>

namespace platform::media {

namespace {

std::atomic<bool> turboJpeg{true};

// Marks the pictures whose buffer is a whole bitmap (AVFrame::opaque travels with every reference).
char bitmapMark;

}  // namespace

size_t bitmapRowBytes(int width, int bits)
{
    return (static_cast<size_t>(width) * bits / 8 + 3) & ~size_t{3};
}

void writeBitmapHeader(unsigned char* bitmap, int width, int height, int bits)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(bitmapRowBytes(width, bits) * height);
    std::memcpy(bitmap, &header, sizeof header);
}

void useTurboJpeg(bool use) { turboJpeg = use; }

bool usingTurboJpeg() { return turboJpeg; }

const unsigned char* jpegBitmap(const AVFrame* picture)
{
    return picture->opaque == &bitmapMark && picture->buf[0] ? picture->buf[0]->data : nullptr;
}

JpegPictures::JpegPictures(void* handle, int width, int height)
    : handle(handle)
    , width(width)
    , height(height)
    , rowBytes(bitmapRowBytes(width, 24))
    , bitmaps(av_buffer_pool_init(sizeof(BITMAPINFOHEADER) + rowBytes * height, av_buffer_allocz))
{
}

JpegPictures::~JpegPictures()
{
    // The pool goes once the last bitmap handed out comes back.
    av_buffer_pool_uninit(&bitmaps);
    tjDestroy(handle);
}

std::unique_ptr<JpegPictures> JpegPictures::open(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    tjhandle handle = tjInitDecompress();
    if (!handle)
        return nullptr;
    std::unique_ptr<JpegPictures> pictures(new JpegPictures(handle, width, height));
    return pictures->bitmaps ? std::move(pictures) : nullptr;
}

bool JpegPictures::decode(const AVPacket& packet, AVFrame* picture)
{
    int pictureWidth = 0, pictureHeight = 0, subsampling = -1, colorspace = -1;
    if (tjDecompressHeader3(handle, packet.data, static_cast<unsigned long>(packet.size), &pictureWidth,
            &pictureHeight, &subsampling, &colorspace)
        != 0)
        return false;
    // Two fields in one packet (interlaced AVI) read as a picture of half the height.
    bool plain = subsampling == TJSAMP_420 || subsampling == TJSAMP_422 || subsampling == TJSAMP_444;
    if (pictureWidth != width || pictureHeight != height || !plain || colorspace != TJCS_YCbCr)
        return false;
    AVBufferRef* bitmap = av_buffer_pool_get(bitmaps);
    if (!bitmap)
        return false;
    unsigned char* pixels = bitmap->data + sizeof(BITMAPINFOHEADER);
    // A damaged picture stops at the first warning; FFmpeg then decides what of it to show.
    if (tjDecompress2(handle, packet.data, static_cast<unsigned long>(packet.size), pixels, width,
            static_cast<int>(rowBytes), height, TJPF_BGR,
            TJFLAG_BOTTOMUP | TJFLAG_FASTUPSAMPLE | TJFLAG_STOPONWARNING)
        != 0) {
        av_buffer_unref(&bitmap);
        return false;
    }
    writeBitmapHeader(bitmap->data, width, height, 24);
    picture->buf[0] = bitmap;
    picture->opaque = &bitmapMark;
    picture->format = AV_PIX_FMT_BGR24;
    picture->width = width;
    picture->height = height;
    picture->data[0] = pixels + rowBytes * (height - 1);
    picture->extended_data = picture->data;
    picture->linesize[0] = -static_cast<int>(rowBytes);
    picture->color_range = AVCOL_RANGE_JPEG;
    picture->pts = packet.pts;
    picture->pkt_dts = packet.dts;
    picture->best_effort_timestamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    return true;
}

}  // namespace platform::media
