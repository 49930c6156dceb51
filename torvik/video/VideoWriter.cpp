// The AVI writer: one video stream of 24-bit bottom-up frames, each a drawable written as a BMP
// by its own writer into one frame buffer, whose pixel part is then stored as a key frame,
// uncompressed or through the compressor the platform's compression options name.
#include "core/Tracking.h"
#include "platform/media.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"
#include "torvik/Filters.h"
#include "torvik/Video.h"

#include <new>
#include <vector>

namespace {

constexpr int bmpHeaderBytes = 54;
constexpr int fileHeaderBytes = 14;

class AviVideoWriter final : public VideoWriter {
public:
    AviVideoWriter(const char* fileName, const Vector2D& size, int framesPerSecond, int flags);
    ~AviVideoWriter();

    int release() override
    {
        if (unregisterInterface(this) == 0)
            delete this;
        return 0;
    }
    const char* getTypeName() override { return "VideoWriter"; }
    Vector2D getSize() override { return size; }
    int addFrame(Drawable* frame) override;
    int getLastResult() override { return lastResult; }

private:
    // Asks for the compressor and puts its stream over rawStream; lastResult tells.
    void chooseCompressor();
    // Writes `drawable` as a BMP file into frameBuffer.
    void writeIntoBuffer(Drawable* drawable);

    PAVIFILE file = nullptr;
    AVISTREAMINFOA info{};
    PAVISTREAM rawStream = nullptr;
    PAVISTREAM stream = nullptr;
    int lastResult = 0;
    Vector2D size;
    std::vector<char> frameBuffer;
    int frameBufferSize = 0;
    int frameCount = 0;
};

AviVideoWriter::AviVideoWriter(
    const char* fileName, const Vector2D& frameSize, int framesPerSecond, int flags)
    : size(frameSize)
{
    int rowBytes = (size.x * 3 + 3) & ~3;
    frameBufferSize = size.y * rowBytes + bmpHeaderBytes;
    frameBuffer.assign(static_cast<size_t>(frameBufferSize), 0);
    AVIFileInit();
    lastResult = AVIFileOpenA(&file, fileName, OF_WRITE | OF_CREATE, nullptr);
    if (lastResult != 0)
        return;
    info.fccType = streamtypeVIDEO;
    info.fccHandler = 0;
    info.dwScale = 1;
    info.dwRate = static_cast<DWORD>(framesPerSecond);
    info.dwSuggestedBufferSize = 0;
    info.rcFrame = {0, 0, size.x, size.y};
    lastResult = AVIFileCreateStreamA(file, &rawStream, &info);
    if (lastResult != 0)
        return;
    if (flags & 1) {
        chooseCompressor();
        if (lastResult != 0)
            return;
    } else {
        stream = rawStream;
    }
    Drawable* blank = newBitmap(size.x, size.y, 1);
    if (blank) {
        writeIntoBuffer(blank);
        blank->release();
    }
    lastResult = AVIStreamSetFormat(stream, 0, frameBuffer.data() + fileHeaderBytes, 40);
}

void AviVideoWriter::chooseCompressor()
{
    Console* console = getConsole();
    if (console && console->getScreen())
        console->getScreen()->flipToGDISurface();
    AVICOMPRESSOPTIONS options{};
    AVICOMPRESSOPTIONS* optionList[1] = {&options};
    if (!AVISaveOptions(console ? console->getWindow() : nullptr, 0, 1, &rawStream, optionList)) {
        lastResult = 1;
        return;
    }
    lastResult = AVIMakeCompressedStream(&stream, rawStream, &options, nullptr);
}

AviVideoWriter::~AviVideoWriter()
{
    if (stream && stream != rawStream)
        AVIStreamRelease(stream);
    if (rawStream)
        AVIStreamRelease(rawStream);
    if (file)
        AVIFileRelease(file);
    AVIFileExit();
}

void AviVideoWriter::writeIntoBuffer(Drawable* drawable)
{
    MemoryOutput out(frameBuffer.data(), frameBufferSize);
    drawable->writeImage(out, 1);
    out.flush();
}

int AviVideoWriter::addFrame(Drawable* frame)
{
    if (frame)
        writeIntoBuffer(frame);
    int result = AVIStreamWrite(stream, frameCount, 1, frameBuffer.data() + bmpHeaderBytes,
        frameBufferSize - bmpHeaderBytes, AVIIF_KEYFRAME, nullptr, nullptr);
    ++frameCount;
    return result;
}

}  // namespace

VideoWriter* newVideoWriter(const char* fileName, const Vector2D& size, int framesPerSecond, int flags)
{
    // A frame needs pixels and a rate; the buffer size must fit in the 32-bit sizes of the file.
    if (size.x <= 0 || size.y <= 0 || framesPerSecond <= 0 || size.x > 8192 || size.y > 8192)
        return nullptr;
    auto writer = new (std::nothrow) AviVideoWriter(fileName, size, framesPerSecond, flags);
    return registeredIfMade(writer);
}
