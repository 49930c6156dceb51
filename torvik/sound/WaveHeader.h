// The canonical 44-byte wave header as the loaders take it: the RIFF size, the channel count,
// the rate, the bits per sample and the data size at their fixed places, little-endian. Chunk
// identifiers and the format tag are not examined; the samples follow at byte 44.
#pragma once

#include <cstdint>
#include <iosfwd>

struct WaveHeader {
    uint32_t riffSize = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    uint32_t dataSize = 0;

    // The bytes of sound the header allows: the data size, cut to what the RIFF size says
    // follows the header (a RIFF size below 36 leaves the data size alone).
    uint32_t soundBytes() const;
};

// Reads the 44 header bytes from `in`; false when fewer are there.
bool readWaveHeader(std::istream& in, WaveHeader& header);
