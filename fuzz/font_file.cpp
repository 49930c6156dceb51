// Fuzzes the font file reader: the bytes go to newFont as a stream as they are, and once more
// as a font file made of them (the first byte tells how many glyph records of the printable
// characters follow; the rest is the image), so that short inputs reach the image reader and
// glyph tables of any kind. A font that comes back must draw, measure, fit, recolour and save
// without reading or writing outside a buffer, whatever its glyph table points at; saving it and
// reading that back must give a font again.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "platform/host.h"
#include "platform/testing.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"
#include "torvik/Font.h"

namespace {

Drawable* target = nullptr;

// Every character code, and a text longer than any glyph bitmap is wide.
std::string sampleText()
{
    std::string text;
    for (int c = 1; c < 256; ++c)
        text += char(c);
    return text + std::string(40, 'W');
}

// "ZOFT", records for characters 32 on from the input, no glyph for the others, then the image.
std::string fontFileOf(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    const size_t records = std::min<size_t>(data[0] % 97, (size - 1) / 8);
    std::string table(2048, char(0xFF));
    std::memcpy(&table[8 * 32], data + 1, 8 * records);
    return "ZOFT" + table
        + std::string(reinterpret_cast<const char*>(data) + 1 + 8 * records, size - 1 - 8 * records);
}

void exercise(const std::string& bytes)
{
    static const std::string text = sampleText();
    std::istringstream in(bytes);
    Font* font = newFont(in);
    if (!font)
        return;
    font->setBackground(0x1234);
    font->drawText(target, text.c_str(), -40, 20, 0);
    font->drawText(target, text.c_str(), 150, -30, 1);
    font->drawTextInColor(target, "Fuzz", 0, 1, 1, 0);
    if (font->getTextWidth(text.c_str(), -1) < 0 || font->getTextWidth(text.c_str(), 7) < 0)
        std::abort();
    const int fits = font->fitText(text.c_str(), 100);
    if (fits < 0 || fits > int(text.size()))
        std::abort();
    font->setSystemMemory(0);
    std::ostringstream out;
    font->save(out);
    std::istringstream back(out.str());
    Font* again = newFont(back);
    if (!again)
        std::abort();
    again->release();
    font->release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The log goes to the current directory: keep it out of the tree.
    fuzzsupport::enterScratchDirectory();
    fuzzsupport::openConsole(320, 240);
    target = newBitmap(160, 48, 1);
    if (!target || target->getLastResult() != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int runs = 0;
    if (++runs % 1000 == 0)
        std::filesystem::remove("torvik.log");
    exercise(std::string(reinterpret_cast<const char*>(data), size));
    exercise(fontFileOf(data, size));
    return 0;
}
