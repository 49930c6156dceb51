// qvr.cfg reading and writing, byte by byte so the layout never depends on the host's structs.
#include "Settings.h"

#include <cerrno>
#include <cstdio>

namespace quaverosetup {

namespace {

void putInt32(uint8_t* out, int32_t value)
{
    auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t getInt32(const uint8_t* in)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

}  // namespace

std::array<uint8_t, kSettingsFileSize> encodeSettings(const Settings& settings)
{
    std::array<uint8_t, kSettingsFileSize> bytes {};
    putInt32(&bytes[0], settings.latency);
    putInt32(&bytes[4], settings.width);
    putInt32(&bytes[8], settings.height);
    bytes[12] = settings.windowed;
    bytes[13] = settings.extra;
    return bytes;
}

int decodeSettings(const uint8_t* bytes, std::size_t size, Settings& settings)
{
    // A field cut short by the end of the file keeps its earlier value whole rather than
    // mixing a few bytes of the file into it.
    int taken = 0;
    if (size >= 4) {
        settings.latency = getInt32(&bytes[0]);
        ++taken;
    }
    if (size >= 8) {
        settings.width = getInt32(&bytes[4]);
        ++taken;
    }
    if (size >= 12) {
        settings.height = getInt32(&bytes[8]);
        ++taken;
    }
    if (size >= 13) {
        settings.windowed = bytes[12];
        ++taken;
    }
    if (size >= 14) {
        settings.extra = bytes[13];
        ++taken;
    }
    return taken;
}

bool readSettings(const std::string& path, Settings& settings)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::array<uint8_t, kSettingsFileSize> bytes {};
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    decodeSettings(bytes.data(), got, settings);
    return true;
}

bool writeSettings(const std::string& path, const Settings& settings)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    auto bytes = encodeSettings(settings);
    bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int writeError = errno;
    // fclose flushes, so a full disk shows up here rather than in fwrite.
    bool closed = std::fclose(file) == 0;
    if (!whole)
        errno = writeError;
    return whole && closed;
}

}  // namespace quaverosetup
