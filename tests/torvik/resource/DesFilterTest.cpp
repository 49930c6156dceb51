// DecipherInput and EncipherOutput: whole blocks in DES ECB, the 1-7 byte tail plain, checked
// against the FIPS test vector and against OpenSSL.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "torvik/Filters.h"

using testsupport::haveProgram;
using testsupport::run;

namespace {

// Sends bytes through the cipher streams and compares the outcome with a known vector, with the
// plain text after a round trip, and with openssl. The helpers enciphered and deciphered are the
// two halves of that round trip, and both take a piece size, so a test can vary how the data is
// split over calls. Keys reach the filters as C strings without a length. The hex helpers serve
// the vector and the openssl command line.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    // An odd last digit is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Unsigned bytes keep the shifted index within 0 to 15. A signed char of 0x80 or more would
    // index below the table.
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

std::string enciphered(const std::string& plain, const std::string& key, size_t piece = 1 << 20)
{
    // The filter's scope closes before the sink is read, so nothing it might still hold back is
    // missed.
    std::ostringstream sink;
    {
        EncipherOutput encipher(&sink, key.c_str());
        for (size_t at = 0; at < plain.size(); at += piece) {
            size_t n = std::min(piece, plain.size() - at);
            encipher.write(plain.data() + at, static_cast<int>(n));
        }
        // The counter counts bytes accepted, so it must match the plain length, tail included,
        // while the filter still lives.
        EXPECT_EQ(encipher.getWritten(), static_cast<int>(plain.size()));
    }
    return sink.str();
}

std::string deciphered(const std::string& stored, const std::string& key, int piece)
{
    std::istringstream source(stored);
    DecipherInput decipher(&source, key.c_str());
    std::string out;
    std::vector<char> buffer(piece);
    int got;
    // The filter's read answers the number of bytes delivered, and 0 ends the data.
    while ((got = decipher.read(buffer.data(), piece)) > 0)
        out.append(buffer.data(), got);
    return out;
}

std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

TEST(EncipherOutput, FipsTestVector)
{
    // Key 133457799BBCDFF1, plain 0123456789ABCDEF, cipher 85E813540F0AB405.
    EXPECT_EQ(
        toHex(enciphered(fromHex("0123456789abcdef"), fromHex("133457799bbcdff1"))), "85e813540f0ab405");
}

// In ECB a block does not depend on its neighbours, so the first 8 bytes must match the known
// vector whatever follows them. The remaining 5 pass unchanged.
TEST(EncipherOutput, ThirteenBytesAreOneBlockAndAPlainTail)
{
    std::string key = fromHex("133457799bbcdff1");
    std::string plain = fromHex("0123456789abcdef") + "tail!";
    std::string stored = enciphered(plain, key);
    ASSERT_EQ(stored.size(), 13u);
    EXPECT_EQ(toHex(stored.substr(0, 8)), "85e813540f0ab405");
    EXPECT_EQ(stored.substr(8), "tail!");
    EXPECT_EQ(deciphered(stored, key, 4096), plain);
}

TEST(EncipherOutput, ShortMembersAreStoredPlain)
{
    // None of the lengths 0 to 7 fills a block, so the key has no effect in either direction.
    for (size_t n = 0; n < 8; ++n) {
        std::string plain = randomBytes(n, 10 + static_cast<unsigned>(n));
        EXPECT_EQ(enciphered(plain, "12345678"), plain) << n;
        EXPECT_EQ(deciphered(plain, "12345678", 3), plain) << n;
    }
}

TEST(DecipherInput, ReadsInAnyPieceSizeGiveTheSameBytes)
{
    // 10003 bytes are 1250 blocks and a tail of 3.
    std::string plain = randomBytes(10003, 5);
    std::string stored = enciphered(plain, "piecekey");
    // Pieces of 1, 3 and 7 split every block over several reads, 9 and 4100 end inside a block,
    // and 65536 takes everything at once.
    for (int piece : {1, 3, 7, 8, 9, 4095, 4096, 4100, 65536})
        EXPECT_EQ(deciphered(stored, "piecekey", piece), plain) << piece;
}

TEST(DecipherInput, ThreeByteReadsMatchOneLargeRead)
{
    // 101 bytes are 12 blocks and a tail of 5, which reads of 3 never line up with.
    std::string plain = randomBytes(101, 6);
    std::string stored = enciphered(plain, "k3");
    EXPECT_EQ(deciphered(stored, "k3", 3), deciphered(stored, "k3", 1000));
    EXPECT_EQ(deciphered(stored, "k3", 3), plain);
}

TEST(EncipherOutput, WritePieceSizesDoNotChangeTheData)
{
    std::string plain = randomBytes(9001, 7);
    std::string whole = enciphered(plain, "writes");
    // A piece of 13 fills one block and leaves 5 bytes that must wait for the next write. The last
    // of the 9001 bytes is a plain tail.
    for (size_t piece : {1ul, 3ul, 8ul, 13ul, 4096ul, 5000ul})
        EXPECT_EQ(enciphered(plain, "writes", piece), whole) << piece;
}

TEST(DecipherInput, WrongKeyGivesOtherBytesWithoutError)
{
    // Whole blocks only, so every byte depends on the key. DES carries no check value, so a wrong
    // key shows only in the content.
    std::string plain = randomBytes(64, 8);
    std::string stored = enciphered(plain, "rightkey");
    std::string wrong = deciphered(stored, "wrongkey", 64);
    EXPECT_EQ(wrong.size(), plain.size());
    EXPECT_NE(wrong, plain);
}

TEST(DesFilter, ShortKeysArePaddedWithZeroBytesAndLongOnesCut)
{
    std::string plain = randomBytes(32, 9);
    // The length 8 keeps the zero bytes in the second key, which must act exactly as the padding
    // does.
    EXPECT_EQ(enciphered(plain, "ab"), enciphered(plain, std::string("ab\0\0\0\0\0\0", 8)));
    EXPECT_EQ(enciphered(plain, "abcdefgh"), enciphered(plain, "abcdefghIGNORED"));
    EXPECT_NE(enciphered(plain, "ab"), enciphered(plain, "abc"));
    // The low bit of every key byte is parity, which DES ignores.
    EXPECT_EQ(enciphered(plain, "abcdefgh"), enciphered(plain, "`cbedgfi"));
}

TEST(DesFilter, AgreesWithOpenSsl)
{
    if (!haveProgram("openssl"))
        GTEST_SKIP() << "openssl not installed";
    // The key is given at its full 8 bytes because toHex passes it on as it stands, and openssl
    // wants 16 hex digits.
    struct Case {
        const char* what;
        std::string key;
    };
    // Weak keys included: the schedule must be used as it is, without a refusal.
    Case cases[] = {
        {"text key", "archive!"},
        {"short key", std::string("ab\0\0\0\0\0\0", 8)},
        {"weak key zero", std::string(8, '\0')},
        {"weak key ones", std::string(8, '\x01')},
    };
    // 4160 bytes are exactly 520 blocks. With -nopad openssl accepts whole blocks only, and it
    // knows nothing of the plain tail.
    std::string plain = randomBytes(4096 + 64, 11);
    testsupport::writeText("plain.bin", plain);
    for (const Case& c : cases) {
        std::string ours = enciphered(plain, c.key);
        std::string theirs;
        // OpenSSL 3 keeps single DES in its legacy provider, so that one must be loaded by name.
        ASSERT_EQ(run("openssl enc -des-ecb -nopad -K " + toHex(c.key)
                          + " -provider legacy -provider default -in plain.bin",
                      &theirs),
            0)
            << c.what;
        EXPECT_EQ(ours, theirs) << c.what;
        testsupport::writeText("cipher.bin", ours);
        theirs.clear();
        // Now the other direction: openssl must get the plain text back from the library's output.
        ASSERT_EQ(run("openssl enc -d -des-ecb -nopad -K " + toHex(c.key)
                          + " -provider legacy -provider default -in cipher.bin",
                      &theirs),
            0)
            << c.what;
        EXPECT_EQ(theirs, plain) << c.what;
    }
}

TEST(DesFilter, DirectionsDoNotMix)
{
    std::istringstream source("12345678abcdefgh");
    DecipherInput decipher(&source, "k");
    // Writing to the buffer of an input stream takes no bytes.
    EXPECT_EQ(decipher.rdbuf()->sputn("12345678", 8), 0);
    // With no sink behind it, the stream accepts nothing and its counter stays at 0.
    EncipherOutput encipher(nullptr, "k");
    EXPECT_EQ(encipher.rdbuf()->sputn("12345678", 8), 0);
    EXPECT_EQ(encipher.getWritten(), 0);
}

}  // namespace
