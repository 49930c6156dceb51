// The sound track of an AVI file as an InputFilter: whole sample blocks read from the AVI audio
// stream by position, for the sound stream that plays it.
#pragma once

#include "platform/media.h"
#include "torvik/InputFilter.h"

#include <atomic>

class AviAudioFilter final : public InputFilter {
public:
    // Reads `audioStream` (the reader keeps it) in blocks of `blockAlign` bytes.
    AviAudioFilter(PAVISTREAM audioStream, int blockAlign);

    int read(char* buffer, int size) override;
    // Back to the first sample (only while the sound is stopped).
    void rewind() { position = 0; }

private:
    int blockAlign;
    PAVISTREAM audioStream;
    std::atomic<LONG> position{0};
};
