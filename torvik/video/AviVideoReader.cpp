// The AVI reader (AviVideoReader.h): construction through AVIFile, the frame of a time, the
// 24-bit path through the drawable's own pixel loader and the 16-bit path converted row by row,
// and the sound track's stream.
#include "video/AviVideoReader.h"

#include "core/Tracking.h"
#include "platform/host.h"
#include "torvik/Console.h"
#include "torvik/Screen.h"
#include "torvik/SoundBuffer.h"
#include "video/AviAudioFilter.h"
#include "video/FramePixels.h"

#include <cstring>
#include <new>

AVIVideoReader::AVIVideoReader(const char* fileName, int withSound, int sound3D)
{
    AVIFileInit();
    lastResult = AVIStreamOpenFromFileA(&videoStream, fileName, streamtypeVIDEO, 0, OF_READ, nullptr);
    if (lastResult != 0)
        return;
    frameSource = AVIStreamGetFrameOpen(videoStream, nullptr);
    if (!frameSource) {
        lastResult = TORVIK_NO_FRAME_DECODER;
        return;
    }
    lastResult = AVIStreamInfoA(videoStream, &info, sizeof info);
    if (lastResult != 0)
        return;
    framesPerSecond
        = info.dwScale ? static_cast<float>(info.dwRate) / static_cast<float>(info.dwScale) : 0.0f;
    rewind();
    if (withSound)
        openSound(fileName, sound3D);
}

void AVIVideoReader::openSound(const char* fileName, int sound3D)
{
    // Without a usable PCM track the reader works on silently; lastResult stays 0.
    if (AVIStreamOpenFromFileA(&audioStream, fileName, streamtypeAUDIO, 0, OF_READ, nullptr) != 0)
        return;
    LONG start
        = AVIStreamTimeToSample(audioStream, AVIStreamSampleToTime(audioStream, AVIStreamStart(audioStream)));
    LONG size = sizeof audioFormat;
    if (AVIStreamReadFormat(audioStream, start, &audioFormat, &size) != 0
        || audioFormat.wFormatTag != WAVE_FORMAT_PCM || audioFormat.nBlockAlign == 0)
        return;
    audioFilter = new (std::nothrow) AviAudioFilter(audioStream, audioFormat.nBlockAlign);
    if (!audioFilter)
        return;
    sound = newSoundStream(audioFilter, static_cast<int>(audioFormat.nSamplesPerSec),
        audioFormat.wBitsPerSample, audioFormat.nChannels, sound3D ? 2 : 0);
    if (sound)
        sound->setLeadTime(100);
}

AVIVideoReader::~AVIVideoReader()
{
    // The sound stream reads through the filter on its thread: it goes first.
    if (sound)
        sound->release();
    delete audioFilter;
    if (frameSource)
        AVIStreamGetFrameClose(frameSource);
    if (audioStream)
        AVIStreamRelease(audioStream);
    if (videoStream)
        AVIStreamRelease(videoStream);
    AVIFileExit();
}

int AVIVideoReader::release()
{
    if (unregisterInterface(this) == 0)
        delete this;
    return 0;
}

Vector2D AVIVideoReader::getSize()
{
    return {info.rcFrame.right - info.rcFrame.left, info.rcFrame.bottom - info.rcFrame.top};
}

int AVIVideoReader::setTarget(Drawable* newTarget)
{
    Vector2D size = getSize();
    if (newTarget && (newTarget->getWidth() != size.x || newTarget->getHeight() != size.y))
        return -1;
    if (target)
        target->release();
    target = newTarget;
    return 0;
}

int AVIVideoReader::rewind()
{
    if (sound)
        sound->stop();
    if (audioFilter)
        audioFilter->rewind();
    startTime = -1;
    return 0;
}

int AVIVideoReader::getFrame(Drawable* destination, float time)
{
    Drawable* drawable = destination ? destination : target;
    Vector2D size = getSize();
    if (!drawable || drawable->getWidth() != size.x || drawable->getHeight() != size.y)
        return -1;
    // A time of 0 or more is a position in the video; a negative one asks for the clock's now.
    double position = time;
    if (time < 0) {
        double now = GetTickCount() * 0.001;
        if (startTime < 0) {
            startTime = now;
            if (sound)
                sound->play(1);
        }
        position = now - startTime;
    }
    double scaled = position * framesPerSecond;
    if (scaled <= -1.0 || scaled >= static_cast<double>(info.dwLength))
        return 1;
    auto frame = static_cast<LONG>(scaled);
    auto bitmap = static_cast<const unsigned char*>(AVIStreamGetFrame(frameSource, frame));
    if (!bitmap)
        return TORVIK_NO_FRAME;
    BITMAPINFOHEADER header;
    std::memcpy(&header, bitmap, sizeof header);
    const unsigned char* pixels = bitmap + header.biSize;
    if (header.biBitCount == 24) {
        drawable->loadPixels(pixels, static_cast<int>(header.biSizeImage), 0, 1);
        return 0;
    }
    if (header.biBitCount == 16)
        paint16(drawable, pixels, (header.biWidth * 2 + 3) & ~3);
    return 0;
}

void AVIVideoReader::paint16(Drawable* drawable, const unsigned char* pixels, int rowBytes)
{
    Console* console = getConsole();
    Screen* screen = console ? console->getScreen() : nullptr;
    int formatCode = screen ? screen->getFormatCode() : 4;
    if (FAILED(drawable->lock(1, 1)))
        return;
    int width = drawable->getWidth();
    int height = drawable->getHeight();
    // The bitmap's first row is the picture's bottom row; each row holds whole 4-byte groups, so
    // an odd width ends with one filler pixel.
    for (int i = 0; i < height; ++i) {
        unsigned short* out = drawable->getRow(height - 1 - i);
        if (!out)
            break;
        const unsigned char* row = pixels + static_cast<size_t>(i) * rowBytes;
        if (convert555Row(formatCode, row, out, width))
            continue;
        if (formatCode != 3)
            break;
        // 8-8-8 display masks: a 16-bit target there has no layout of its own, so each pixel
        // takes the target's colour of the same red, green and blue.
        for (int x = 0; x < width; ++x) {
            uint16_t p = pixel555At(row, x);
            out[x] = drawable->makeColor(
                (p >> 10 & 31) * 255 / 31, (p >> 5 & 31) * 255 / 31, (p & 31) * 255 / 31);
        }
    }
    drawable->unlock();
}

VideoReader* newVideoReader(const char* fileName, int withSound, int sound3D)
{
    auto reader = new (std::nothrow) AVIVideoReader(fileName, withSound, sound3D);
    return registeredIfMade(reader);
}
