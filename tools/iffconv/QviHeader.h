// The QVI instrument file's fixed parts: the header template `bin_ert`, the places in it that
// a conversion fills, and the closing block `veg`. Stands on the C++ library only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t QviHeaderSize = 427;  // bytes of bin_ert that are written
constexpr std::size_t QviNameSize = 20;

constexpr std::size_t QviInstrumentNameOffset = 9;
constexpr std::size_t QviSampleNameOffset = 148;
constexpr std::size_t QviLoopStartOffset = 405;
constexpr std::size_t QviLoopEndOffset = 409;
constexpr std::size_t QviLoopFlagOffset = 413;
constexpr std::size_t QviLengthOffset = 414;
constexpr std::size_t QviVolumeOffset = 421;

// The instrument header as the tracker expects it, names, loop, length and volume still blank.
extern const std::array<std::uint8_t, 429> bin_ert;

// Ends every QVI file, after the sample data.
extern const std::array<std::uint8_t, 16> veg;

// The header volume byte: the low 8 bits of (hi·256 + lo) >> 1, so IFF volume 1.0 gives 128.
std::uint8_t qviVolume(std::uint8_t volumeHiByte, std::uint8_t volumeLoByte);
