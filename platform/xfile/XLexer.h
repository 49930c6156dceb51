// The X file lexer: turns the body of a text or binary file (after its 16-byte header) into one
// stream of tokens, so that the parser does not care which form the file has. Text numbers come
// as Number tokens; binary integer and float lists keep pointers into the file.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::xfile {

// The token codes are those of the binary form; Number (text only), End and Error are ours.
enum class Tok : std::uint16_t {
    Name = 1,
    String = 2,
    Integer = 3,
    Guid = 5,
    IntegerList = 6,
    FloatList = 7,
    OBrace = 10,
    CBrace = 11,
    OParen = 12,
    CParen = 13,
    OBracket = 14,
    CBracket = 15,
    OAngle = 16,
    CAngle = 17,
    Dot = 18,
    Comma = 19,
    Semicolon = 20,
    Template = 31,
    Word = 40,
    Dword = 41,
    Float = 42,
    Double = 43,
    Char = 44,
    Uchar = 45,
    Sword = 46,
    Sdword = 47,
    Void = 48,
    Lpstr = 49,
    Unicode = 50,
    Cstring = 51,
    Array = 52,
    Number = 200,
    End = 201,
    Error = 202,
};

struct Token {
    Tok kind = Tok::End;
    std::string text;  // Name, String
    GUID guid{};  // Guid
    double number = 0;  // Integer, Number
    const std::uint8_t* list = nullptr;  // IntegerList, FloatList: count little-endian items
    std::uint32_t count = 0;
};

class Lexer {
public:
    Lexer(const std::uint8_t* begin, const std::uint8_t* end, bool binary, int floatBytes)
        : p(begin)
        , end(end)
        , binary(binary)
        , floatBytes(floatBytes)
    {
    }

    const Token& peek()
    {
        if (!peeked) {
            read(ahead);
            peeked = true;
        }
        return ahead;
    }
    // The next token, valid until the following peek or take (the caller may move its text).
    Token& take()
    {
        peek();
        peeked = false;
        return ahead;
    }
    int floatSize() const { return floatBytes; }
    // Inside data objects commas and semicolons carry nothing; the text form then passes over
    // them with the blanks instead of handing each one out (from the next token read on).
    void skipSeparators(bool skip) { separatorsSkipped = skip; }
    // In the text form, with no token peeked: the plain decimal number that comes next (most
    // of a file's values), read without making a token of it; false, having passed over only
    // blanks, when something else comes.
    bool nextPlainNumber(double& value);

private:
    void read(Token& token);
    void skipBlanks();
    void readText(Token& token);
    void readBinary(Token& token);

    const std::uint8_t* p;
    const std::uint8_t* end;
    bool binary;
    int floatBytes;
    bool peeked = false;
    bool separatorsSkipped = false;
    Token ahead;
};

// A GUID written as "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"; false when malformed.
bool parseGuid(const char* text, std::size_t length, GUID& guid);

}  // namespace platform::xfile
