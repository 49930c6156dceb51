// The X file lexer over text (names, numbers, quoted strings, GUIDs in angle brackets, comments
// after "//" or "#") and over binary token streams. Every read is checked against the end of
// the data; anything malformed becomes an Error token.
#include "xfile/XLexer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace platform::xfile {

namespace {

// A spelling that readText turns into a token kind of its own once it has scanned a whole name.
struct Keyword {
    std::string_view text;
    Tok kind;
};
// Case is ignored in the match, so "dword" is a keyword too. Two spellings may share a kind: BYTE
// gives Uchar, STRING gives Lpstr.
constexpr Keyword keywords[]
    = {{"template", Tok::Template}, {"array", Tok::Array}, {"WORD", Tok::Word}, {"DWORD", Tok::Dword},
        {"FLOAT", Tok::Float}, {"DOUBLE", Tok::Double}, {"CHAR", Tok::Char}, {"UCHAR", Tok::Uchar},
        {"BYTE", Tok::Uchar}, {"SWORD", Tok::Sword}, {"SDWORD", Tok::Sdword}, {"VOID", Tok::Void},
        {"STRING", Tok::Lpstr}, {"LPSTR", Tok::Lpstr}, {"UNICODE", Tok::Unicode}, {"CSTRING", Tok::Cstring}};

// Character classes of the text form, one table lookup per byte.
enum : std::uint8_t { space = 1, nameStart = 2, nameChar = 4, digit = 8, separator = 16 };
constexpr std::array<std::uint8_t, 256> classes = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c : {' ', '\t', '\r', '\n', '\0'})
        table[c] = space;
    // Bytes from 0x80 up count as letters, so names in a national code page stay in one piece.
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80)
            table[c] = nameStart | nameChar;
        if (c >= '0' && c <= '9')
            table[c] = digit | nameChar;
    }
    // These continue a name but cannot start one, so a run that begins with them is tried as a
    // number first.
    for (int c : {'-', '.', '+'})
        table[c] = nameChar;
    table[','] = table[';'] = separator;
    return table;
}();

// `wanted` may combine several classes; one match is enough.
bool is(std::uint8_t c, std::uint8_t wanted) { return (classes[c] & wanted) != 0; }
bool isNameStart(std::uint8_t c) { return is(c, nameStart); }
bool isDigit(std::uint8_t c) { return is(c, digit); }
bool isNameChar(std::uint8_t c) { return is(c, nameChar); }

// The exact powers of ten a double holds.
constexpr double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13,
    1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The plain decimal numbers that make up nearly all of a text file ("-0.000190", "136.43",
// "1e-3") without from_chars: a mantissa of at most 2^53 and a power of ten up to 22 give the
// correctly rounded double in one multiplication or division. False leaves anything else (long
// mantissas, a number running into a name or "#", a bare "1e") to the general path.
bool plainNumber(const std::uint8_t* q, const std::uint8_t* end, double& value, const std::uint8_t*& stop)
{
    const bool negative = q < end && *q == '-';
    q += negative;
    // The point is dropped from the mantissa and counted in `scale`: "-0.000190" gives mantissa
    // 190 and scale -6, hence 190 / 1e6, negated at the end.
    std::uint64_t mantissa = 0;
    int digits = 0, scale = 0;
    for (; q < end && isDigit(*q); ++q, ++digits)
        mantissa = mantissa * 10 + (*q - '0');
    if (q < end && *q == '.')
        for (++q; q < end && isDigit(*q); ++q, ++digits, --scale)
            mantissa = mantissa * 10 + (*q - '0');
    // Nineteen digits still fit in 64 bits; a longer mantissa may have wrapped, so the digit count
    // is tested as well as the value.
    if (digits == 0 || digits > 19 || mantissa > (std::uint64_t(1) << 53))
        return false;
    if (q < end && (*q == 'e' || *q == 'E')) {
        ++q;
        const bool down = q < end && *q == '-';
        q += q < end && (*q == '-' || *q == '+');
        int exponent = 0, exponentDigits = 0;
        // Stops at the fourth digit, which keeps `exponent` small however long the digits run on;
        // four digits are then refused below.
        for (; q < end && isDigit(*q) && exponentDigits < 4; ++q, ++exponentDigits)
            exponent = exponent * 10 + (*q - '0');
        if (exponentDigits == 0 || exponentDigits == 4)
            return false;
        scale += down ? -exponent : exponent;
    }
    // '.', '-' and '+' are name characters too, so "1.2.3" is refused here and goes to the general
    // path.
    if ((q < end && (isNameChar(*q) || *q == '#')) || scale < -22 || scale > 22)
        return false;
    const double magnitude = static_cast<double>(mantissa);
    // Negative scales divide because 1e-3 has no exact double while 1e3 has; multiplying by an
    // inexact power would round twice.
    value = scale < 0 ? magnitude / powersOfTen[-scale] : magnitude * powersOfTen[scale];
    value = negative ? -value : value;
    // Written on success only: callers pass their own read position as `stop` and count on it
    // staying put after a false.
    stop = q;
    return true;
}

std::uint32_t readU32(const std::uint8_t* q)
{
    return std::uint32_t(q[0]) | std::uint32_t(q[1]) << 8 | std::uint32_t(q[2]) << 16
        | std::uint32_t(q[3]) << 24;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// Takes the 36 characters between the angle brackets, hex digits of either case. The length is
// tested first, which keeps the fixed dash positions inside the text.
bool parseGuid(const char* text, std::size_t length, GUID& guid)
{
    if (length != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    std::uint8_t bytes[16];
    int n = 0;
    // Each pass takes two digits, the second skipped by the extra increment. All groups have an
    // even length (8, 4, 4, 4, 12), so a pair never straddles a dash and exactly 16 bytes result.
    for (std::size_t i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
        ++i;
    }
    // The text writes the first three fields with the most significant digit first, so they are
    // assembled that way; the last eight bytes keep their order.
    guid.Data1 = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8
        | bytes[3];
    guid.Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    guid.Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return true;
}

// Only the text is reset here. The number, GUID and list fields may still hold values of an
// earlier token, so read them only for the kinds that set them.
void Lexer::read(Token& token)
{
    token.text.clear();
    if (binary)
        readBinary(token);
    else
        readText(token);
}

void Lexer::skipBlanks()
{
    // With separatorsSkipped set, ',' and ';' vanish like spaces and readText no longer returns
    // Comma or Semicolon.
    const std::uint8_t skipped = separatorsSkipped ? space | separator : space;
    for (;;) {
        while (p < end && is(*p, skipped))
            ++p;
        if (p < end && (*p == '#' || (*p == '/' && p + 1 < end && p[1] == '/'))) {
            // Stops on the newline itself, which the next round skips as a space; a comment that
            // ends the data just reaches `end`.
            while (p < end && *p != '\n')
                ++p;
            continue;
        }
        break;
    }
}

// Shortcut past the Token for runs of numbers. On false, at most blanks have been consumed, so the
// caller can go on with an ordinary read. A peeked token must be delivered first, hence the early
// refusal.
bool Lexer::nextPlainNumber(double& value)
{
    if (binary || peeked)
        return false;
    skipBlanks();
    return p < end && !isNameStart(*p) && plainNumber(p, end, value, p);
}

void Lexer::readText(Token& token)
{
    skipBlanks();
    if (p == end) {
        token.kind = Tok::End;
        return;
    }
    const std::uint8_t c = *p;
    switch (c) {
    case '{':
        ++p, token.kind = Tok::OBrace;
        return;
    case '}':
        ++p, token.kind = Tok::CBrace;
        return;
    case '(':
        ++p, token.kind = Tok::OParen;
        return;
    case ')':
        ++p, token.kind = Tok::CParen;
        return;
    case '[':
        ++p, token.kind = Tok::OBracket;
        return;
    case ']':
        ++p, token.kind = Tok::CBracket;
        return;
    case ',':
        ++p, token.kind = Tok::Comma;
        return;
    case ';':
        ++p, token.kind = Tok::Semicolon;
        return;
    case '"': {
        // There are no escapes: the string runs to the next quote, across line ends if need be.
        // Without one the position does not move, so further reads report the same Error.
        const std::uint8_t* close = static_cast<const std::uint8_t*>(std::memchr(p + 1, '"', end - p - 1));
        if (!close) {
            token.kind = Tok::Error;
            return;
        }
        token.kind = Tok::String;
        token.text.assign(reinterpret_cast<const char*>(p + 1), close - p - 1);
        p = close + 1;
        return;
    }
    case '<': {
        // Unlike an unclosed string, a bad GUID is stepped over: past its '>', or to the end of
        // the data if there is none.
        const std::uint8_t* close = static_cast<const std::uint8_t*>(std::memchr(p + 1, '>', end - p - 1));
        token.kind = close && parseGuid(reinterpret_cast<const char*>(p + 1), close - p - 1, token.guid)
            ? Tok::Guid
            : Tok::Error;
        p = close ? close + 1 : end;
        return;
    }
    default:
        break;
    }
    // A point begins a number only before a digit: ".5" is a Number, while "..." comes out as
    // three Dots.
    if (c == '.' && !(p + 1 < end && isDigit(p[1]))) {
        ++p, token.kind = Tok::Dot;
        return;
    }
    if (!isNameChar(c)) {
        token.kind = Tok::Error;
        return;
    }
    if (!isNameStart(c) && plainNumber(p, end, token.number, p)) {
        token.kind = Tok::Number;
        return;
    }
    // The whole run of name characters is taken first, then judged as number or name.
    const std::uint8_t* start = p;
    while (p < end && isNameChar(*p))
        ++p;
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p);
    if (!isNameStart(c)) {
        // std::from_chars accepts a leading '-' but no '+'.
        const char* digits = first + (*first == '+' ? 1 : 0);
        const auto [stop, error] = std::from_chars(digits, last, token.number);
        // A letter right after the digits makes the run a name: "12abc" stops at 'a' and falls
        // through to Name, whereas "1.2.3" stops at a point and yields 1.2.
        if (error == std::errc() && (stop == last || !isNameStart(static_cast<std::uint8_t>(*stop)))) {
            // A number followed by something that is no name ("1.#IND"): the rest is skipped.
            p = reinterpret_cast<const std::uint8_t*>(stop);
            // '#' is no name character, so for "1.#IND" the run ended after "1."; the loop has to
            // accept '#' to get past the rest.
            if (stop != last || (p < end && *p == '#'))
                while (p < end && (isNameChar(*p) || *p == '#'))
                    ++p;
            token.kind = Tok::Number;
            return;
        }
        if (error != std::errc() && error != std::errc::result_out_of_range) {
            token.kind = Tok::Error;
            return;
        }
    }
    token.text.assign(first, last);
    token.kind = Tok::Name;
    // The sizes must agree before the comparison, or a longer name that starts with a keyword
    // would match it. The text is kept for keywords as well.
    for (const Keyword& keyword : keywords)
        if (keyword.text.size() == token.text.size()
            && strncasecmp(token.text.data(), keyword.text.data(), keyword.text.size()) == 0) {
            token.kind = keyword.kind;
            return;
        }
}

void Lexer::readBinary(Token& token)
{
    auto left = [&] { return static_cast<std::size_t>(end - p); };
    if (left() == 0) {
        token.kind = Tok::End;
        return;
    }
    if (left() < 2) {
        token.kind = Tok::Error;
        return;
    }
    // The 16-bit little-endian codes are the values of Tok itself, so no translation table is
    // needed.
    const auto code = static_cast<Tok>(p[0] | p[1] << 8);
    p += 2;
    // Preset so that each early return below reports a truncated token as Error; the kind is set
    // last, when the payload has been read in full.
    token.kind = Tok::Error;
    switch (code) {
    case Tok::Name:
    case Tok::String: {
        if (left() < 4)
            return;
        const std::uint32_t length = readU32(p);
        p += 4;
        // Compared with the bytes left rather than by advancing `p`, which a huge length would
        // carry beyond the data.
        if (length > left())
            return;
        token.text.assign(reinterpret_cast<const char*>(p), length);
        p += length;
        if (code == Tok::String) {
            // A string ends with the separator token that closes it.
            if (left() < 2)
                return;
            // The separator is skipped without looking at which one it is.
            p += 2;
        }
        token.kind = code;
        return;
    }
    case Tok::Integer:
        if (left() < 4)
            return;
        token.number = readU32(p);
        p += 4;
        token.kind = code;
        return;
    case Tok::Guid: {
        if (left() < 16)
            return;
        // Here the first three fields are little-endian, unlike the digits of the text form.
        token.guid.Data1 = readU32(p);
        token.guid.Data2 = static_cast<std::uint16_t>(p[4] | p[5] << 8);
        token.guid.Data3 = static_cast<std::uint16_t>(p[6] | p[7] << 8);
        std::memcpy(token.guid.Data4, p + 8, 8);
        p += 16;
        token.kind = code;
        return;
    }
    case Tok::IntegerList:
    case Tok::FloatList: {
        if (left() < 4)
            return;
        const std::uint32_t count = readU32(p);
        p += 4;
        const std::size_t itemBytes = code == Tok::IntegerList ? 4 : static_cast<std::size_t>(floatBytes);
        // Dividing avoids an overflow: 0x40000000 items of 4 bytes would multiply to 0 in a 32-bit
        // size_t and pass.
        if (count > left() / itemBytes)
            return;
        // The items are neither copied nor decoded: `list` points into the input, possibly
        // unaligned, and is good only while that buffer lives.
        token.list = p;
        token.count = count;
        p += count * itemBytes;
        token.kind = code;
        return;
    }
    // Tokens without a payload: the code is the whole token.
    case Tok::OBrace:
    case Tok::CBrace:
    case Tok::OParen:
    case Tok::CParen:
    case Tok::OBracket:
    case Tok::CBracket:
    case Tok::OAngle:
    case Tok::CAngle:
    case Tok::Dot:
    case Tok::Comma:
    case Tok::Semicolon:
    case Tok::Template:
    case Tok::Word:
    case Tok::Dword:
    case Tok::Float:
    case Tok::Double:
    case Tok::Char:
    case Tok::Uchar:
    case Tok::Sword:
    case Tok::Sdword:
    case Tok::Void:
    case Tok::Lpstr:
    case Tok::Unicode:
    case Tok::Cstring:
    case Tok::Array:
        token.kind = code;
        return;
    // An unknown code stays an Error, with the position already past its two bytes.
    default:
        return;
    }
}

}  // namespace platform::xfile
