// The header template, built up from its runs of fixed bytes so that each can be read off
// against the tracker's instrument layout.
#include "QviHeader.h"

namespace {

using Template = std::array<std::uint8_t, 429>;

constexpr void put(Template& t, std::size_t at, const char* text)
{
    for (std::size_t i = 0; text[i]; ++i)
        t[at + i] = std::uint8_t(text[i]);
}

constexpr void fill(Template& t, std::size_t from, std::size_t to, std::uint8_t value)
{
    for (std::size_t i = from; i <= to; ++i)
        t[i] = value;
}

constexpr Template makeTemplate()
{
    Template t{};
    put(t, 0, "QUAVINS0");
    t[29] = 0xFF;
    put(t, 31, "Untitled");
    t[51] = 0x01;
    t[52] = 0x01;
    t[56] = 0x01;
    t[60] = 0x01;
    t[63] = 0x40;
    t[64] = 0x10;
    t[65] = 0x40;
    t[66] = 0x40;
    // Two envelope blocks of the same shape.
    for (std::size_t base : {72, 88}) {
        t[base] = 0x0A;
        t[base + 4] = 0x0A;
        t[base + 7] = 0x10;
        t[base + 12] = 0x40;
    }
    t[103] = 0x10;
    t[107] = 0x10;
    fill(t, 111, 130, 0x40);
    t[131] = 0x80;
    t[132] = 0x80;
    fill(t, 133, 142, 0x40);
    t[143] = 0x80;
    t[147] = 0x01;
    put(t, 212, "Unnamed");
    put(t, 276, "Unnamed");
    put(t, 340, "Unnamed");
    t[404] = 0x3C;
    t[422] = 0x3F;
    return t;
}

}  // namespace

const std::array<std::uint8_t, 429> bin_ert = makeTemplate();

const std::array<std::uint8_t, 16> veg = {0x01};

std::uint8_t qviVolume(std::uint8_t volumeHiByte, std::uint8_t volumeLoByte)
{
    return std::uint8_t((unsigned(volumeHiByte) * 256u + volumeLoByte) >> 1);
}
