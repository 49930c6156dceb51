// The AVI sound track filter (AviAudioFilter.h), read on the sound stream's thread.
#include "video/AviAudioFilter.h"

AviAudioFilter::AviAudioFilter(PAVISTREAM audioStream, int blockAlign)
    : blockAlign(blockAlign)
    , audioStream(audioStream)
{
}

int AviAudioFilter::read(char* buffer, int size)
{
    if (size <= 0)
        return 0;
    LONG samples = size / blockAlign;
    LONG bytes = 0;
    if (AVIStreamRead(audioStream, position, samples, buffer, size, &bytes, nullptr) != AVIERR_OK)
        return 0;
    position += bytes / blockAlign;
    return bytes;
}
