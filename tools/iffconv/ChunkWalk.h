// Finds the VHDR, NAME and BODY chunks of a FORM 8SVX wherever they stand (other chunks such
// as ANNO, AUTH or CHAN are stepped over, odd-sized chunks by their pad byte) and lays what it
// found out as the 78-byte prefix that IFFheader and IFFheader2 read: the FORM header, a NAME
// chunk of 22 bytes, the VHDR chunk and the BODY chunk header. A file already in that layout
// gives back its own first 78 bytes. Stands on the C++ library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

constexpr std::size_t ClassicPrefixSize = 78;
constexpr std::size_t VhdrSize = 20;

enum class WalkStatus {
    Found,
    NoVhdr,  // no VHDR chunk, or one with fewer than 20 bytes
    NoBody,
};

struct Walked8svx {
    std::uint8_t prefix[ClassicPrefixSize];
    std::span<const std::uint8_t> body;  // the BODY bytes the file holds (fewer when truncated)
    std::uint8_t compression;  // sCompression of the VHDR
};

// `file` is the whole input, at least 12 bytes, of form type 8SVX. The first chunk of each
// kind counts; a NAME may be missing (the name is then all zero bytes).
WalkStatus walk8svx(std::span<const std::uint8_t> file, Walked8svx& found);
