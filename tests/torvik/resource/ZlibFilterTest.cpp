// InflateInput and DeflateOutput: zlib streams made by Python's zlib are read, ours are read by
// Python, damaged streams end early without a negative count, and every stream, good or damaged,
// inflates as zlib itself inflates it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "torvik/Filters.h"

#include <zlib.h>

using testsupport::haveProgram;
using testsupport::run;

namespace {

// Takes two hex digits for each byte, so "789c" becomes 0x78 and 0x9c. An odd last digit is
// dropped, an empty string gives no bytes, and a pair that does not start with a hex digit makes
// std::stoi throw.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Made by Python: zlib.compress(sentence[:113] * 4), 104 bytes.
const char* const sentence
    = "A resource archive holds named members one after the other: sounds, textures, fonts "
      "and songs for the tracker, ea";
const char* const compressedHex = "789ced8dc10dc3300c0357e1009ea0bf8ca2da4c5db496004929"
                                  "327e0474853efb214010c7dbe00c3bbc13e27d3e3fc4b4f708a8"
                                  "2c0e2cae3b3d605afb9e74e424acc26f284e473424cf3ceaa661"
                                  "37cd80e8a84d1f51fd0ba44b7fd11b28db5ff86be105fde5a4ad";

// Gives 4 * 113 = 452 bytes, the length that StandardStreamEntersEndOfFileAfterShortRead expects
// as a plain number. Changing the sentence means making the compressed bytes anew and changing
// that number.
std::string repeatedSentence()
{
    std::string plain;
    for (int i = 0; i < 4; ++i)
        plain += sentence;
    return plain;
}

// Compresses through DeflateOutput in writes of `piece` bytes. `piece` must not be 0, or the loop
// never moves on.
std::string deflated(const std::string& plain, size_t piece)
{
    // The sink stands outside the block because the stream is complete only when DeflateOutput has
    // been destroyed. Read inside the block, the sink could still lack the end of the data and the
    // checksum.
    std::ostringstream sink;
    {
        DeflateOutput deflate(&sink);
        for (size_t at = 0; at < plain.size(); at += piece) {
            // The last write takes what is left: 300000 bytes in pieces of 777 make 386 full
            // writes and one of 78.
            size_t n = std::min(piece, plain.size() - at);
            EXPECT_EQ(deflate.write(plain.data() + at, static_cast<int>(n)), static_cast<int>(n));
        }
        // The count is of plain bytes taken in, not of compressed bytes handed to the sink.
        EXPECT_EQ(deflate.getWritten(), static_cast<int>(plain.size()));
    }
    return sink.str();
}

// Inflates `compressed` in requests of the given sizes, taken in turn.
std::string inflateAll(const std::string& compressed, std::vector<int> pieces)
{
    // Declared before the InflateInput that points to it, so it is destroyed after it.
    MemoryInput memory(compressed.data(), static_cast<int>(compressed.size()));
    InflateInput inflate(&memory);
    std::string out;
    // One buffer fits the largest request. `pieces` must not be empty, since max_element would
    // then return end(), which may not be dereferenced.
    std::vector<char> buffer(*std::max_element(pieces.begin(), pieces.end()));
    for (size_t turn = 0;; ++turn) {
        int piece = pieces[turn % pieces.size()];
        int got = inflate.read(buffer.data(), piece);
        // A negative count is recorded as a failure here and also ends the loop below, so append
        // never sees it as a huge size.
        EXPECT_GE(got, 0);
        if (got <= 0)
            break;
        out.append(buffer.data(), got);
    }
    return out;
}

std::string inflateAll(const std::string& compressed, int piece)
{
    return inflateAll(compressed, std::vector<int>{piece});
}

// Small and large requests in turn: large ones take their input through another buffer than
// small ones, and the stream must carry on across every switch.
const std::vector<int> mixedPieces = {7, 65536, 1, 4097, 4096, 100000};

std::string randomText(size_t size, unsigned seed)
{
    // A fixed seed gives the same text in every run, so a failure can be repeated. Other seeds
    // give the tests different data.
    std::mt19937 random(seed);
    std::string text(size, ' ');
    // Few distinct letters, so that the data compresses but not to nothing.
    for (char& c : text)
        c = static_cast<char>('a' + random() % 7);
    return text;
}

TEST(InflateInput, Reads104BytesOfPythonZlib)
{
    std::string compressed = fromHex(compressedHex);
    ASSERT_EQ(compressed.size(), 104u);
    std::string plain = repeatedSentence();
    MemoryInput memory(compressed.data(), 104);
    InflateInput inflate(&memory);
    // The 50 spare bytes make the read ask for 502 where the stream holds 452, so the expected
    // result is a short count and not an error.
    std::vector<char> buffer(plain.size() + 50);
    EXPECT_EQ(inflate.read(buffer.data(), static_cast<int>(buffer.size())), static_cast<int>(plain.size()));
    EXPECT_EQ(std::string(buffer.data(), plain.size()), plain);
    // Once the end is reached, a further read gives 0 again.
    EXPECT_EQ(inflate.read(buffer.data(), 10), 0);
}

TEST(InflateInput, AnyPieceSizeGivesTheSameBytes)
{
    std::string plain = randomText(200000, 1);
    std::string compressed = deflated(plain, 65536);
    // 4095, 4096 and 4097 lie on both sides of a size where the reading may change over; 1 and 3
    // split the output as finely as can be.
    for (int piece : {1, 3, 4095, 4096, 4097, 65536})
        EXPECT_EQ(inflateAll(compressed, piece), plain) << piece;
}

TEST(InflateInput, SmallAndLargeReadsInTurnGiveTheSameBytes)
{
    // Compressed to several of the large reads' input pieces.
    std::string plain = randomText(1500000, 12);
    std::string compressed = deflated(plain, 65536);
    // Guards the test's own premise: with less than 262144 compressed bytes the large reads might
    // not need to refill their input often enough.
    ASSERT_GT(compressed.size(), 4u * 65536);
    EXPECT_EQ(inflateAll(compressed, mixedPieces), plain);
    EXPECT_EQ(inflateAll(compressed, {65536, 3, 8000, 4096}), plain);
}

TEST(DeflateOutput, EmptyInputStillMakesACompleteStream)
{
    std::ostringstream sink;
    {
        DeflateOutput deflate(&sink);
        EXPECT_EQ(deflate.write("", 0), 0);
        EXPECT_EQ(deflate.getWritten(), 0);
    }
    // zlib header, an empty final block and the Adler-32 of nothing.
    EXPECT_EQ(sink.str(), fromHex("789c030000000001"));
    EXPECT_EQ(inflateAll(sink.str(), 16), "");
}

TEST(DeflateOutput, WritePieceSizesDoNotChangeTheData)
{
    std::string plain = randomText(100000, 2);
    for (size_t piece : {1ul, 1000ul, 4096ul, 100000ul})
        EXPECT_EQ(inflateAll(deflated(plain, piece), 65536), plain) << piece;
}

TEST(DeflateOutput, PythonReadsWhatWeCompress)
{
    // Without an interpreter the test counts as skipped, not failed.
    if (!haveProgram("python3"))
        GTEST_SKIP() << "python3 not installed";
    std::string plain = randomText(300000, 3);
    testsupport::writeText("plain.bin", plain);
    testsupport::writeText("packed.z", deflated(plain, 777));
    std::string out;
    // The exit status is checked first, because zlib.decompress raises on a bad stream and Python
    // then prints nothing to stdout. The script writes its word without a newline, so the
    // comparison below can be exact.
    ASSERT_EQ(
        run("python3 -c \"import zlib,sys; a=open('packed.z','rb').read(); b=open('plain.bin','rb').read();"
            " sys.stdout.write('same' if zlib.decompress(a)==b else 'differ')\"",
            &out),
        0);
    EXPECT_EQ(out, "same");
}

TEST(InflateInput, DamagedStreamsEndEarlyAndAreLogged)
{
    std::string plain = randomText(50000, 4);
    std::string compressed = deflated(plain, 50000);
    std::string corrupt = compressed;
    // XOR with a nonzero mask changes each of the 16 bytes for certain, whatever it held before.
    for (size_t i = compressed.size() / 2; i < compressed.size() / 2 + 16; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    std::string badHeader = compressed;
    // The low four bits of the first byte name the method, and 2 is not deflate's 8, so zlib
    // refuses the stream before any output.
    badHeader[0] = 0x12;
    struct Case {
        const char* what;
        std::string data;
        bool goodPrefix;  // damage that zlib sees before any wrong byte comes out
    };
    Case cases[] = {
        {"cut in half", compressed.substr(0, compressed.size() / 2), true},
        {"cut before the trailer", compressed.substr(0, compressed.size() - 2), true},
        {"bad header", badHeader, true},
        {"no bytes", "", true},
        {"not zlib", std::string(5000, '\xff'), true},
        {"corrupt middle", corrupt, false},
    };
    for (const Case& c : cases) {
        // Each case starts without a log, so an "Error" found at the end comes from this case and
        // not from an earlier one.
        std::filesystem::remove("torvik.log");
        MemoryInput memory(c.data.data(), static_cast<int>(c.data.size()));
        InflateInput inflate(&memory);
        std::string out;
        char buffer[4096];
        int got;
        while ((got = inflate.read(buffer, sizeof buffer)) > 0)
            out.append(buffer, got);
        EXPECT_EQ(got, 0) << c.what;
        // Asking again after the damage must give 0 too, neither an error count nor more bytes.
        EXPECT_EQ(inflate.read(buffer, sizeof buffer), 0) << c.what;
        EXPECT_LE(out.size(), plain.size()) << c.what;
        // A good prefix may be empty, as with the bad header, and then equals the empty substr.
        // After damage in the middle wrong bytes can come out, so there only the whole text is
        // ruled out.
        if (c.goodPrefix)
            EXPECT_EQ(out, plain.substr(0, out.size())) << c.what;
        else
            EXPECT_NE(out, plain) << c.what;
        EXPECT_NE(testsupport::readText("torvik.log").find("Error"), std::string::npos) << c.what;
    }
}

TEST(InflateInput, StandardStreamEntersEndOfFileAfterShortRead)
{
    std::string compressed = fromHex(compressedHex);
    MemoryInput memory(compressed.data(), 104);
    InflateInput inflate(&memory);
    std::vector<char> buffer(1000);
    // The base reference picks std::istream::read, which returns the stream and sets its state,
    // where read called on InflateInput itself returns a count.
    std::istream& stream = inflate;
    stream.read(buffer.data(), 1000);
    // Only 452 of the 1000 bytes exist, and the standard has such a short read set both eofbit and
    // failbit.
    EXPECT_EQ(stream.gcount(), 452);
    EXPECT_TRUE(stream.eof());
    EXPECT_TRUE(stream.fail());
}

TEST(DeflateOutput, WithoutASinkWritesNothing)
{
    DeflateOutput deflate(nullptr);
    EXPECT_EQ(deflate.rdbuf()->sputn("abc", 3), 0);
    EXPECT_EQ(deflate.getWritten(), 0);
}

// What zlib's own inflate makes of `compressed`: the bytes, and whether the stream ended well.
std::pair<std::string, bool> zlibInflate(const std::string& compressed)
{
    // Zeroed fields leave the allocator pointers null, which makes zlib use its own allocator.
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buffer[4096];
    int code;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        // Input that runs out early ends the loop as well: with no progress possible zlib returns
        // Z_BUF_ERROR, not Z_OK. Bytes produced before an error are still kept.
        code = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (code == Z_OK);
    inflateEnd(&z);
    return {out, code == Z_STREAM_END};
}

TEST(InflateInput, EveryStreamInflatesAsZlibInflatesIt)
{
    std::string text = randomText(90000, 11);
    // 70000 bytes exceed the 65535 that one stored block can hold, so level 0 has to write more
    // than one block.
    std::string noise(70000, '\0');
    std::mt19937 random(5);
    for (char& c : noise)
        c = static_cast<char>(random());
    auto compressed = [](const std::string& plain, int level) {
        // `size` goes in as the room available and comes back as the length used, hence the resize
        // after compress2.
        uLongf size = compressBound(static_cast<uLong>(plain.size()));
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
            static_cast<uLong>(plain.size()), level);
        out.resize(size);
        return out;
    };
    // Works on its own copy, so `good` stays whole for the other cases. Offsets 0 and 1 are the
    // zlib header and 2 begins the first block. In a stored stream, offset 4 is the high byte of
    // the block length, which then no longer matches its complement.
    auto flipped = [](std::string data, size_t at) {
        data[at] = static_cast<char>(data[at] ^ 0x21);
        return data;
    };
    std::string good = compressed(text, 6);
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {
        {"level 1", compressed(text, 1)},
        {"level 6", good},
        {"level 9", compressed(text, 9)},
        {"stored blocks", compressed(noise, 0)},
        {"incompressible", compressed(noise, 6)},
        {"nothing", compressed("", 6)},
        {"bytes after the stream", good + "trailing"},
        {"cut after the header", good.substr(0, 2)},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"cut in the checksum", good.substr(0, good.size() - 1)},
        {"flipped header", flipped(good, 0)},
        {"flipped first block", flipped(good, 3)},
        {"flipped middle", flipped(good, good.size() / 2)},
        {"flipped checksum", flipped(good, good.size() - 1)},
        {"flipped stored length", flipped(compressed(noise, 0), 4)},
    };
    for (const Case& c : cases) {
        auto [expected, wellEnded] = zlibInflate(c.data);
        for (const std::vector<int>& pieces : {std::vector<int>{1}, {7}, {4096}, {65536}, mixedPieces}) {
            int piece = pieces.size() == 1 ? pieces[0] : 0;  // 0: the mixed sizes
            std::filesystem::remove("torvik.log");
            std::string out = inflateAll(c.data, pieces);
            // A stream that ends well may leave no log file at all, so its existence is checked
            // before it is read.
            bool logged = std::filesystem::exists("torvik.log")
                && testsupport::readText("torvik.log").find("Error") != std::string::npos;
            // An error must be logged exactly when zlib did not reach the end of the stream. Bytes
            // after a complete stream therefore must not cause one.
            EXPECT_EQ(logged, !wellEnded) << c.what << ", pieces of " << piece;
            if (wellEnded) {
                EXPECT_EQ(out, expected) << c.what << ", pieces of " << piece;
            } else if (std::string(c.what).rfind("cut", 0) == 0) {
                // A cut stream may yield fewer bytes than zlib gets out of it, but none that
                // differ. The branch goes by the case's name starting with "cut"; the flipped
                // cases are held only to the log check.
                EXPECT_EQ(out, expected.substr(0, out.size())) << c.what << ": only good bytes";
            }
        }
    }
}

}  // namespace
