// The tracker's settings and their file qvr.cfg: 14 bytes, no header, little-endian fields
// (latency, width, height as signed 32-bit; windowed and extra as one byte each).
// Plain C++ only; the dialog and the tests share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quaverosetup {

// The file name, relative: the tracker reads it from its current directory.
inline constexpr const char* kSettingsFileName = "qvr.cfg";
inline constexpr std::size_t kSettingsFileSize = 14;

// The values the tracker reads, with the defaults it gets when no file is there.
struct Settings {
    int32_t latency = 50;  // milliseconds
    int32_t width = 800;  // pixels
    int32_t height = 600;  // pixels
    uint8_t windowed = 0;  // 0 or 1
    uint8_t extra = 1;  // not shown anywhere; kept as read
};

// The 14 bytes of the file for these settings.
std::array<uint8_t, kSettingsFileSize> encodeSettings(const Settings& settings);

// Takes the fields that `size` bytes of a file hold completely, in file order; the fields past
// the end keep the values `settings` had. Returns how many fields were taken.
int decodeSettings(const uint8_t* bytes, std::size_t size, Settings& settings);

// Reads the file at `path` into `settings` as far as it goes; a file that cannot be opened
// changes nothing. Returns false only when the file could not be opened.
bool readSettings(const std::string& path, Settings& settings);

// Writes the 14 bytes to `path`: to a temporary file in the same folder, renamed over `path`
// once every byte is on the disk, so that a failure leaves an existing file unchanged (a
// device such as /dev/null is written in place). Returns false, with errno telling why, when
// the file could not be created or not written whole.
bool writeSettings(const std::string& path, const Settings& settings);

}  // namespace quaverosetup
