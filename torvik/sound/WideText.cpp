// UTF-8 to UTF-16 for the platform's wide-character records (WideText.h).
#include "sound/WideText.h"

#include <cstdint>

// Decodes one code point per pass, the lead byte giving the number of continuation bytes, and
// emits it as one or two units, so `capacity` counts UTF-16 units, not characters. A failure
// midway empties `out` again.
bool toWide(const char* text, WCHAR* out, size_t capacity)
{
    if (!out || capacity == 0)
        return false;
    out[0] = 0;
    if (!text)
        return false;
    size_t used = 0;
    auto put = [&](uint32_t unit) {
        // One unit stays back for the terminator: a capacity of 260 takes 259 units of text.
        if (used + 1 >= capacity)
            return false;
        out[used++] = static_cast<WCHAR>(unit);
        return true;
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t code;
        int extra;
        if (*p < 0x80) {
            code = *p;
            extra = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            code = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            code = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            code = *p & 0x07;
            extra = 3;
        } else {
            out[0] = 0;
            return false;
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            // The terminating zero fails this test too, so a sequence cut short never reads past
            // the end.
            if ((*p & 0xC0) != 0x80) {
                out[0] = 0;
                return false;
            }
            code = code << 6 | (*p & 0x3F);
        }
        // U+1F600 less 0x10000 is 0xF600, which gives the pair 0xD83D, 0xDE00.
        bool fits = code < 0x10000
            ? put(code)
            : put(0xD800 + ((code - 0x10000) >> 10)) && put(0xDC00 + ((code - 0x10000) & 0x3FF));
        if (!fits) {
            out[0] = 0;
            return false;
        }
    }
    out[used] = 0;
    return true;
}
