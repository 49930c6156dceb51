// Code page conversion of names (platform/host.h, host/WideChar.h): this platform's code page is
// UTF-8, and wide strings are UTF-16.
#include "host/WideChar.h"

#include "platform/host.h"

#include <string>

namespace {

// Decodes one UTF-8 sequence at `text`; its length, or 0 for a malformed one.
int decodeOne(const unsigned char* text, int left, char32_t& code)
{
    unsigned char lead = text[0];
    // The high bits of the lead byte give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3
    // and 11110xxx is 4. A stray continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above
    // gives 0.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    // Checked before the loop, so a sequence cut short by the end of the input is never read past
    // `left`.
    if (length == 0 || length > left)
        return 0;
    // The mask keeps only the payload bits of the lead. For E2 82 AC the length is 3, 0x7F >> 3 is
    // 0x0F and code starts as 2; the two continuation bytes then make it 0x82 and 0x20AC.
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (text[i] & 0x3F);
    }
    // Four bytes can carry values up to 0x1FFFFF, beyond the last code point.
    return code > 0x10FFFF ? 0 : length;
}

void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

// Answers the number of UTF-16 units written, or 0 when an argument is unusable, a sequence is
// malformed or the buffer is too small. Units written before a failure stay in `wide`, so its
// content counts only when the answer is not 0.
int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int bytes, WCHAR* wide, int wideCount)
{
    if (!text || !wide || wideCount <= 0)
        return 0;
    auto in = reinterpret_cast<const unsigned char*>(text);
    bool withTerminator = bytes < 0;
    int left = withTerminator ? static_cast<int>(std::char_traits<char>::length(text)) : bytes;
    int written = 0;
    while (left > 0) {
        char32_t code = 0;
        int length = decodeOne(in, left, code);
        int units = code >= 0x10000 ? 2 : 1;
        if (length == 0 || written + units > wideCount)
            return 0;
        if (units == 2) {
            // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten
            // bits, 0x200, give 0xDE00.
            wide[written++] = static_cast<WCHAR>(0xD800 + ((code - 0x10000) >> 10));
            wide[written++] = static_cast<WCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            wide[written++] = static_cast<WCHAR>(code);
        }
        in += length;
        left -= length;
    }
    if (withTerminator) {
        // The terminator needs a unit of its own and is counted: "abc" with negative `bytes` fails
        // with room for 3 and answers 4 with room for 4.
        if (written == wideCount)
            return 0;
        wide[written++] = 0;
    }
    return written;
}

namespace platform::host {

std::string narrowName(LPCWSTR name, size_t limit)
{
    std::string out;
    for (LPCWSTR end = name ? name + limit : nullptr; name && name != end && *name; ++name) {
        char32_t code = *name;
        // A surrogate pair is one code point; a lone surrogate stands for itself.
        if (code >= 0xD800 && code < 0xDC00 && name + 1 != end && name[1] >= 0xDC00 && name[1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (name[1] - 0xDC00);
            // Steps over the high half; the loop's own increment then passes the low half.
            ++name;
        }
        appendUtf8(out, code);
    }
    return out;
}

}  // namespace platform::host
