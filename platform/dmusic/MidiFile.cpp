// The Standard MIDI File check (MidiFile.h): the header, the chunk list and every event of every
// track, each length bounded by what is left.
#include "dmusic/MidiFile.h"

#include <cstring>

namespace platform::dmusic {

namespace {

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t bigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The bytes of one track chunk, read event by event.
class TrackReader {
public:
    TrackReader(const uint8_t* data, size_t size)
        : at(data)
        , end(data + size)
    {
    }

    bool valid()
    {
        while (at < end) {
            if (ended)
                return false;  // events after the end of track
            uint32_t delta;
            if (!quantity(delta) || !event())
                return false;
        }
        return true;
    }

private:
    // A variable-length quantity of at most four bytes.
    bool quantity(uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at == end)
                return false;
            uint8_t byte = *at++;
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }

    bool skip(uint32_t count)
    {
        if (count > static_cast<size_t>(end - at))
            return false;
        at += count;
        return true;
    }

    bool event()
    {
        if (at == end)
            return false;
        uint8_t status = *at;
        if (status & 0x80)
            ++at;
        else if (runningStatus)
            status = runningStatus;  // the byte is the first data byte
        else
            return false;

        if (status < 0xF0) {
            runningStatus = status;
            uint8_t kind = status & 0xF0;
            int dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            for (int i = 0; i < dataBytes; ++i) {
                if (at == end || (*at & 0x80))
                    return false;
                ++at;
            }
            return true;
        }
        // System events cancel the running status.
        runningStatus = 0;
        uint32_t length;
        if (status == 0xF0 || status == 0xF7)
            return quantity(length) && skip(length);
        if (status == 0xFF) {
            if (at == end)
                return false;
            uint8_t type = *at++;
            if (!quantity(length) || !skip(length))
                return false;
            if (type == 0x2F)
                ended = true;
            return true;
        }
        return false;  // system common and real-time messages have no place in a file
    }

    const uint8_t* at;
    const uint8_t* end;
    uint8_t runningStatus = 0;
    bool ended = false;
};

}  // namespace

bool isStandardMidiFile(const uint8_t* data, size_t size)
{
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0)
        return false;
    uint32_t headerLength = bigEndian32(data + 4);
    if (headerLength < 6 || headerLength > size - 8)
        return false;
    uint16_t format = bigEndian16(data + 8);
    uint16_t tracks = bigEndian16(data + 10);
    uint16_t division = bigEndian16(data + 12);
    if (format > 2 || tracks == 0 || (format == 0 && tracks != 1) || division == 0)
        return false;

    size_t offset = 8 + headerLength;
    unsigned tracksSeen = 0;
    while (offset < size) {
        if (size - offset < 8)
            return false;
        const uint8_t* chunk = data + offset;
        uint32_t length = bigEndian32(chunk + 4);
        if (length > size - offset - 8)
            return false;
        if (std::memcmp(chunk, "MTrk", 4) == 0) {
            if (!TrackReader(chunk + 8, length).valid())
                return false;
            ++tracksSeen;
        }
        offset += 8 + size_t(length);
    }
    return tracksSeen >= tracks;
}

}  // namespace platform::dmusic
