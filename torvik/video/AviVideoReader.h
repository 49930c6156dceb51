// The AVI reader: the first video stream of an AVI file through AVIFile, any frame by the time
// it belongs to, painted onto a 16-bit drawable; optionally the PCM sound track played in step
// by a sound stream fed from the AVI audio stream.
#pragma once

#include "platform/media.h"
#include "torvik/Video.h"

class AviAudioFilter;

class AVIVideoReader final : public VideoReader {
public:
    AVIVideoReader(const char* fileName, int withSound, int sound3D);
    // Only the factory deletes directly (a reader that failed to open); everyone else releases.
    ~AVIVideoReader() override;

    int release() override;
    const char* getTypeName() override { return "AVIVideoReader"; }
    Vector2D getSize() override;
    int getFrame(Drawable* target, float time) override;
    int setTarget(Drawable* target) override;
    SoundBuffer* getSound() override { return sound; }
    int rewind() override;
    int getLastResult() override { return lastResult; }

private:
    void openSound(const char* fileName, int sound3D);
    // Paints a decoded 16-bit 5-5-5 bitmap's rows onto the target in the display's layout.
    void paint16(Drawable* target, const unsigned char* pixels, int rowBytes);

    PAVISTREAM videoStream = nullptr;
    PAVISTREAM audioStream = nullptr;
    PGETFRAME frameSource = nullptr;
    AVISTREAMINFOA info{};
    // Seconds of the tick count at the first request "now", -1 before it. Kept in double: a
    // float of the tick count in seconds loses whole frames after a few days of uptime.
    double startTime = -1;
    float framesPerSecond = 0;
    int lastResult = 0;
    WAVEFORMATEX audioFormat{};
    SoundBuffer* sound = nullptr;
    AviAudioFilter* audioFilter = nullptr;
    Drawable* target = nullptr;
};
