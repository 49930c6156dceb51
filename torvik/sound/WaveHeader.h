// The head of a wave file as the loaders take it: the RIFF header, then its chunks one after
// the other (each padded to an even size) up to `data`, the `fmt ` chunk read on the way. Only
// PCM is taken, plain or in the extensible form. Nothing is read past the first sample byte, so
// the samples follow in the same stream; canonical 44-byte headers read as they always did.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

struct WaveHeader {
    uint32_t riffSize = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    uint32_t dataSize = 0;
    // Where the samples start, counted from where the stream stood.
    uint32_t dataStart = 0;

    // The bytes of sound the header allows: the data size, cut to what the RIFF size says
    // follows the data chunk's header (a RIFF size that ends before it leaves the data size alone).
    uint32_t soundBytes() const;
    // True when the data size is one that writers leave while the length is not known yet.
    bool dataSizeOpen() const { return dataSize == 0 || dataSize == 0xFFFFFFFFu; }
};

// Reads `in` up to the first sample byte into `header`; false when it is not a PCM wave file
// or ends before its samples, with the reason in `why`.
bool readWaveHeader(std::istream& in, WaveHeader& header, std::string& why);
