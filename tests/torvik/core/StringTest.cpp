// The heap string: construction capacities, "%g" numbers, doubling growth that never shrinks,
// appending (also to itself), and the CRC-32 hash checked against Python's zlib.
#include <gtest/gtest.h>

#include <cstring>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "torvik/String.h"

namespace {

TEST(StringTest, ConstructionSetsTextLengthAndCapacity)
{
    const String empty;
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(empty.length(), 0);
    // The default constructor reserves 2 bytes although the terminator needs one. Strings built
    // from text get their length plus 1.
    EXPECT_EQ(empty.capacity(), 2);

    const String text("hello");
    EXPECT_STREQ(text.c_str(), "hello");
    EXPECT_EQ(text.length(), 5);
    EXPECT_EQ(text.capacity(), 6);

    const String none(static_cast<const char*>(nullptr));
    EXPECT_STREQ(none.c_str(), "");
    EXPECT_EQ(none.length(), 0);

    String roomy("abc");
    roomy += String("defghijk");
    // Appending took the capacity of roomy from 4 over 8 to 16 for 11 characters, while the copy
    // gets 12. Its buffer must be its own, or both strings would share one text.
    const String copy(roomy);
    EXPECT_STREQ(copy.c_str(), "abcdefghijk");
    EXPECT_EQ(copy.capacity(), copy.length() + 1) << "a copy is sized to its text";
    EXPECT_NE(copy.c_str(), roomy.c_str());
}

TEST(StringTest, ConstructionFromCountedBytes)
{
    struct Case {
        const char* bytes;
        int length;
        const char* text;
    };
    // There is no terminator, so the constructor has to rely on the count. The 'X' shows whether
    // it stops after four bytes.
    const char unterminated[] = {'w', 'a', 'v', 'e', 'X'};
    // The text ends at the count or at the first zero byte, whichever comes first: "a\0b" with
    // count 3 gives "a" and capacity 2. A zero or negative count and a null pointer give an empty
    // text with capacity 1.
    const Case cases[] = {
        {unterminated, 4, "wave"},
        {unterminated, 5, "waveX"},
        {"a\0b", 3, "a"},
        {"abc", 0, ""},
        {"abc", -5, ""},
        {nullptr, 3, ""},
    };
    for (const Case& c : cases) {
        const String text(c.bytes, c.length);
        EXPECT_STREQ(text.c_str(), c.text) << c.length;
        EXPECT_EQ(text.length(), static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(text.capacity(), text.length() + 1);
        EXPECT_EQ(text.hash(), String(c.text).hash());
    }
}

TEST(StringTest, NumbersAreFormattedLikePrintfG)
{
    struct Case {
        double number;
        const char* text;
    };
    // "%g" keeps six significant digits and drops trailing zeros. It turns to exponents from 1e+06
    // upwards and below 0.0001, so 100000 is still written out.
    const Case cases[] = {
        {1.0, "1"},
        {2.5, "2.5"},
        {3.0, "3"},
        {0.5, "0.5"},
        {0.0, "0"},
        {-0.25, "-0.25"},
        {17.0, "17"},
        {123456789.0, "1.23457e+08"},
        {1e-5, "1e-05"},
        {100000.0, "100000"},
        {1000000.0, "1e+06"},
    };
    for (const Case& c : cases) {
        const String s(c.number);
        EXPECT_STREQ(s.c_str(), c.text);
        EXPECT_EQ(s.length(), static_cast<int>(std::string(c.text).size()));
        EXPECT_EQ(s.capacity(), s.length() + 1);
    }
}

TEST(StringTest, GrowthDoublesAndNeverShrinks)
{
    String s("ab");  // capacity 3
    s += String("cd");  // needs 5: 3 -> 6
    EXPECT_EQ(s.capacity(), 6);
    EXPECT_STREQ(s.c_str(), "abcd");
    s += String("e");  // needs 6: fits
    EXPECT_EQ(s.capacity(), 6);
    s += String("f");  // needs 7: 6 -> 12
    EXPECT_EQ(s.capacity(), 12);
    s += String("0123456789abcdefghij");  // needs 27: 12 -> 24 -> 48
    EXPECT_EQ(s.capacity(), 48);
    EXPECT_EQ(s.length(), 26);

    s = String("x");
    EXPECT_STREQ(s.c_str(), "x");
    EXPECT_EQ(s.length(), 1);
    EXPECT_EQ(s.capacity(), 48) << "assignment keeps the room it has";

    String small;  // capacity 2
    small = String("hello");  // needs 6: 2 -> 4 -> 8
    EXPECT_EQ(small.capacity(), 8);
    EXPECT_STREQ(small.c_str(), "hello");
}

TEST(StringTest, AppendingAndConcatenation)
{
    String s("abc");
    // The appended text lies in the buffer that has to grow. Both self-appends exceed the
    // capacity, needing 7 of 4 and then 13 of 8 bytes, so the old buffer must stay readable until
    // its text is copied.
    s += s;
    EXPECT_STREQ(s.c_str(), "abcabc");
    s += s;
    EXPECT_STREQ(s.c_str(), "abcabcabcabc");
    s = s;
    EXPECT_STREQ(s.c_str(), "abcabcabcabc");

    const String left("DIAG");
    const String right(".bmp");
    // The number 3.0 becomes "3" without a decimal point, and each + builds a new string, leaving
    // its operands as they were.
    const String sum = left + String(3.0) + right;
    EXPECT_STREQ(sum.c_str(), "DIAG3.bmp");
    EXPECT_STREQ(left.c_str(), "DIAG");
    EXPECT_STREQ(right.c_str(), ".bmp");

    String grown;
    std::string model;
    // The pieces add up to 10 + 180 + 2700 + 4000 = 6890 characters, so the buffer grows many
    // times, in small appends, from 2 up to 8192 bytes.
    for (int i = 0; i < 2000; ++i) {
        const std::string piece = std::to_string(i);
        grown += String(piece.c_str());
        model += piece;
    }
    EXPECT_EQ(grown.c_str(), model);
    EXPECT_EQ(grown.length(), static_cast<int>(model.size()));
    EXPECT_GE(grown.capacity(), grown.length() + 1);
}

TEST(StringTest, HashIsCrc32WithoutFinalInversion)
{
    // The CRC register starts with all bits set. With no bytes to process and no final inversion,
    // that start value is the result.
    EXPECT_EQ(String().hash(), 0xFFFFFFFFu);
    EXPECT_EQ(String("").hash(), 0xFFFFFFFFu);
    EXPECT_EQ(String("abc").hash(), 0xCADBBE3Du);
    // 0xCBF43926 is the well-known CRC-32 check value for these nine digits, and undoing its final
    // inversion gives this hash.
    EXPECT_EQ(String("123456789").hash(), ~0xCBF43926u);
}

TEST(StringTest, HashMatchesPythonZlib)
{
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    // None of the texts may contain a zero byte, because String receives them through c_str below
    // and would stop there. Lengths of 7, 8 and 9 and of 16 and 17 bytes lie around multiples of
    // eight, and bytes from 0x80 up would expose signed char arithmetic.
    const std::vector<std::string> texts = {
        "a",
        "music/intro.wav",
        "Textures\\Stone.bmp",
        "\x80\xff\xfe high bytes",
        std::string(5000, 'q'),
        "\xfe\x01\x80\x7f\xc3\x10\x99",
        "\xfe\x01\x80\x7f\xc3\x10\x99\xaa",
        "\xfe\x01\x80\x7f\xc3\x10\x99\xaa\x55",
        "sound000042.wav\xf0",
        "sound000042.wav\xf0\x0f",
        "twenty-three bytes long",
    };
    // The texts travel as hex digits, so backslashes, spaces and high bytes reach Python unchanged
    // without any shell quoting.
    std::string script = "import zlib,sys\nfor t in sys.argv[1:]: print(zlib.crc32(bytes.fromhex(t)))\n";
    testsupport::writeText("crc.py", script);
    std::string command = "python3 crc.py";
    for (const std::string& text : texts) {
        std::ostringstream hex;
        // The unsigned type matters: as a negative char, 0x80 would count as below 16 and print as
        // ffffff80. Small bytes get a leading zero, 1 becoming "01", because fromhex needs two
        // digits per byte.
        for (unsigned char c : text)
            hex << std::hex << (c < 16 ? "0" : "") << static_cast<int>(c);
        command += " " + hex.str();
    }
    std::string output;
    ASSERT_EQ(testsupport::run(command, &output), 0);
    std::istringstream lines(output);
    // The script prints one checksum per argument in order, so a second pass over the texts pairs
    // each with its own line.
    for (const std::string& text : texts) {
        uint64_t crc = 0;
        ASSERT_TRUE(lines >> crc);
        EXPECT_EQ(String(text.c_str()).hash(), ~static_cast<uint32_t>(crc)) << text.substr(0, 20);
    }
}

}  // namespace
