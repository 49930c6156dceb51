// ResourceStream: the archive format byte for byte, the three modes, the error codes, keys and
// compression, and what the file on disk holds after each step.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "resource/DefaultStream.h"
#include "torvik/ResourceStream.h"

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Archives are written through ResourceStream and then checked twice over: as raw bytes on disk,
// and by reading them back. The helpers le32 and append spell out expected headers, randomBytes
// makes the same data again from a seed, and readMember drains one member. Archive releases its
// stream at the end of a scope, so an inner scope finishes the writer before a reader opens the
// file. Key and compression are settings of the stream, which tests change between members.
std::vector<uint8_t> le32(int32_t value)
{
    uint32_t bits = static_cast<uint32_t>(value);
    return {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // One byte in five is arbitrary and the others lie between a and c, so the data compresses but
    // not to almost nothing.
    for (char& c : bytes)
        c = static_cast<char>(random() % 5 == 0 ? random() : 'a' + random() % 3);
    return bytes;
}

// Reads a whole member through open, in pieces of `piece` bytes.
std::string readMember(ResourceStream* archive, const char* name, int piece = 4096)
{
    std::istream* in = archive->open(name);
    if (!in)
        return "<not found>";
    std::string out;
    std::vector<char> buffer(piece);
    for (;;) {
        in->read(buffer.data(), piece);
        // The loop ends on an empty read, not on a failed stream, because the final short read
        // fails the stream and still brings bytes.
        if (in->gcount() == 0)
            break;
        out.append(buffer.data(), in->gcount());
    }
    // The archive must recognise the stream as one it handed out, hence the 1.
    EXPECT_EQ(archive->close(in), 1);
    return out;
}

// Made and released around each use.
struct Archive {
    explicit Archive(ResourceStream* made)
        : stream(made)
    {
    }
    // A create of 1 starts a new archive for writing, and 0 opens an existing one for reading.
    Archive(const char* name, int create)
        : stream(newResourceStream(name, create))
    {
    }
    ~Archive() { stream->release(); }
    ResourceStream* operator->() const { return stream; }
    ResourceStream* stream;
};

TEST(ResourceArchive, OneMemberArchiveByteForByte)
{
    {
        Archive archive("one.arc", 1);
        EXPECT_EQ(archive->addMember("a.bmp", "0123456789", 10), 0);
    }
    std::vector<uint8_t> expected = {5, 0, 0, 0, 'a', '.', 'b', 'm', 'p'};
    // The data offset is 4 for the name length, 5 for the name and 16 for the four numbers,
    // together 25. Unpacked size, stored size and flags follow it.
    append(expected, le32(25));
    append(expected, le32(10));
    append(expected, le32(10));
    append(expected, le32(0));
    for (char c : std::string("0123456789"))
        expected.push_back(static_cast<uint8_t>(c));
    ASSERT_EQ(expected.size(), 35u);
    EXPECT_EQ(readFile("one.arc"), expected);
}

TEST(ResourceArchive, SecondMemberDataOffsetFollowsItsOwnHeader)
{
    {
        Archive archive("two.arc", 1);
        EXPECT_EQ(archive->addMember("a.bmp", "0123456789", 10), 0);
        EXPECT_EQ(archive->addMember("sound.wav", "xyz", 3), 0);
    }
    std::vector<uint8_t> bytes = readFile("two.arc");
    ASSERT_EQ(bytes.size(), 35u + 20 + 9 + 3);
    // The second header fills bytes 35 to 64: 20 for its numbers and 9 for "sound.wav".
    std::vector<uint8_t> header(bytes.begin() + 35, bytes.begin() + 35 + 29);
    std::vector<uint8_t> expected = le32(9);
    for (char c : std::string("sound.wav"))
        expected.push_back(static_cast<uint8_t>(c));
    // Offsets count from the start of the file, not from the member, so this one is 64.
    append(expected, le32(35 + 20 + 9));
    append(expected, le32(3));
    append(expected, le32(3));
    append(expected, le32(0));
    EXPECT_EQ(header, expected);
}

TEST(ResourceArchive, NameAddedTwiceIsRefusedAndChangesNothing)
{
    Archive archive("twice.arc", 1);
    EXPECT_EQ(archive->addMember("x", "first", 5), 0);
    // Taken from disk while the writer is still open, so the refusal is seen to leave the file
    // itself alone.
    std::vector<uint8_t> before = readFile("twice.arc");
    EXPECT_EQ(archive->addMember("x", "second", 6), -1118);
    EXPECT_EQ(readFile("twice.arc"), before);
    EXPECT_EQ(archive->getSize("x"), 5);
}

TEST(ResourceArchive, WrittenMembersReadBackInEveryMode)
{
    struct Case {
        const char* name;
        int compress;
        const char* key;
        size_t size;
    };
    // The enciphered sizes cover a tail of 3 after 512 blocks, no whole block at all, one block
    // with a tail of 5, and whole blocks only. "long-key" has more characters than the 8 that DES
    // takes.
    Case cases[] = {
        {"plain", 0, nullptr, 5000},
        {"empty", 0, nullptr, 0},
        {"packed", 1, nullptr, 70000},
        {"packed-empty", 1, nullptr, 0},
        {"secret", 0, "sesame", 4099},
        {"secret-7", 0, "sesame", 7},
        {"secret-13", 0, "sesame", 13},
        {"both", 1, "open it", 100000},
        {"both-tiny", 1, "k", 3},
        {"long-key", 0, "0123456789", 64},
    };
    {
        Archive archive("modes.arc", 1);
        for (const Case& c : cases) {
            archive->setCompression(c.compress);
            archive->setKey(c.key);
            // Taking the size as the seed lets the reading half make the same data again.
            std::string data = randomBytes(c.size, static_cast<unsigned>(c.size));
            EXPECT_EQ(archive->addMember(c.name, data.data(), static_cast<int>(data.size())), 0) << c.name;
        }
    }
    Archive archive("modes.arc", 0);
    EXPECT_EQ(archive->getStatus(), 0);
    for (const Case& c : cases) {
        // The key must be given again for reading, and be null for members without one.
        // Compression needs no setting here, as the member's flags tell it.
        archive->setKey(c.key);
        std::string data = randomBytes(c.size, static_cast<unsigned>(c.size));
        EXPECT_EQ(archive->getSize(c.name), static_cast<int>(c.size)) << c.name;
        // A piece of 65536 takes most cases in one read, while 70000 and 100000 bytes need a
        // second.
        for (int piece : {1, 3, 65536})
            EXPECT_EQ(readMember(archive.stream, c.name, piece), data) << c.name << " " << piece;
    }
}

TEST(ResourceArchive, StoredSizesAndFlagsFollowTheLayers)
{
    std::string data = std::string(1000, 'z') + "tail";
    {
        Archive archive("flags.arc", 1);
        archive->setKey("key");
        // The 13 bytes are all "z", one block to encipher and five bytes to stay plain.
        EXPECT_EQ(archive->addMember("enc", data.data(), 13), 0);
        // From here on the settings are swapped, so "zip" is compressed and not enciphered.
        archive->setCompression(1);
        archive->setKey(nullptr);
        EXPECT_EQ(archive->addMember("zip", data.data(), static_cast<int>(data.size())), 0);
    }
    // The header of "enc" is 23 bytes: the name ends at 7, the offset at 11, and the unpacked
    // size, stored size and flags fill 11 to 23.
    std::vector<uint8_t> bytes = readFile("flags.arc");
    // "enc": 13 bytes stored as they came, flag 2.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 11, bytes.begin() + 23), [] {
        std::vector<uint8_t> v = le32(13);
        append(v, le32(13));
        append(v, le32(2));
        return v;
    }());
    // The last 5 of its 13 bytes are the plain tail.
    EXPECT_EQ(std::string(bytes.begin() + 23 + 8, bytes.begin() + 23 + 13), "zzzzz");
    // "zip": flag 1, stored size = the rest of the file, far below 1004.
    size_t at = 23 + 13;
    // Counted from the header's start, the stored size is at 15 and the flags at 19. Its two low
    // bytes are enough for a size below 65536.
    int32_t stored = bytes[at + 15] | bytes[at + 16] << 8;
    EXPECT_EQ(bytes[at + 19], 1);
    // The second header is also 23 bytes, so header and stored data must end exactly with the
    // file.
    EXPECT_EQ(at + 23 + stored, bytes.size());
    EXPECT_LT(stored, 100);
}

TEST(ResourceArchive, LaterOfTwoEqualNamesWins)
{
    {
        Archive archive("equal.arc", 1);
        EXPECT_EQ(archive->addMember("x", "first", 5), 0);
        EXPECT_EQ(archive->addMember("y", "other", 5), 0);
    }
    // A second writer appends to the same file, starting where it ends.
    auto* out = new std::ofstream("equal.arc", std::ios::in | std::ios::out | std::ios::binary);
    // Opening for input and output together keeps the present contents, where output alone would
    // empty the file. The position must then be moved to the end by hand.
    out->seekp(0, std::ios::end);
    {
        Archive archive(newResourceStream(out));
        // This writer does not know the names already in the file, so "x" is accepted. The first
        // writer would have answered -1118.
        EXPECT_EQ(archive->addMember("x", "second!", 7), 0);
    }
    Archive archive("equal.arc", 0);
    EXPECT_EQ(readMember(archive.stream, "x"), "second!");
    // The size must come from the later member too, not just the content.
    EXPECT_EQ(archive->getSize("x"), 7);
    EXPECT_EQ(readMember(archive.stream, "y"), "other");
}

TEST(ResourceArchive, WrongKeyGivesOtherBytesWithoutError)
{
    std::string data = randomBytes(200, 7);
    {
        Archive archive("keyed.arc", 1);
        archive->setKey("right");
        EXPECT_EQ(archive->addMember("m", data.data(), 200), 0);
    }
    Archive archive("keyed.arc", 0);
    // A new key applies from the next open, so one archive can read the same member wrongly and
    // then correctly.
    archive->setKey("wrong");
    std::string wrong = readMember(archive.stream, "m");
    EXPECT_EQ(wrong.size(), 200u);
    EXPECT_NE(wrong, data);
    archive->setKey("right");
    EXPECT_EQ(readMember(archive.stream, "m"), data);
    // A short key is padded with zero bytes, the same on both sides.
    archive->setKey(std::string("right\0\0\0", 8).c_str());
    EXPECT_EQ(readMember(archive.stream, "m"), data);
}

TEST(ResourceArchive, WrongKeyOnCompressedMemberEndsEarly)
{
    std::string data = randomBytes(20000, 8);
    {
        Archive archive("both.arc", 1);
        archive->setCompression(1);
        archive->setKey("right");
        EXPECT_EQ(archive->addMember("m", data.data(), 20000), 0);
    }
    Archive archive("both.arc", 0);
    archive->setKey("wrong");
    // Deciphering with the wrong key gives the decompressor garbage, and it stops. Where it stops
    // depends on the bytes, so only a shorter result is asked for.
    EXPECT_LT(readMember(archive.stream, "m").size(), data.size());
}

TEST(ResourceArchive, LooseFileMode)
{
    std::string content = randomBytes(3000, 9);
    testsupport::writeText("loose.bin", content);
    // Made without a path, the stream has no archive behind it and takes each name as a path on
    // disk.
    Archive loose(newResourceStream());
    EXPECT_EQ(readMember(loose.stream, "loose.bin"), content);
    EXPECT_EQ(loose->getSize("loose.bin"), 3000);
    // There is no archive to write to, and adding is refused with the same code as on an archive
    // opened for reading.
    EXPECT_EQ(loose->addMember("new", "abc", 3), -1117);
    EXPECT_EQ(loose->open("missing.bin"), nullptr);
    EXPECT_EQ(loose->getSize("missing.bin"), -1);
    std::filesystem::create_directory("folder");
    // On Linux a folder can be opened for reading much like a file, so it needs a refusal of its
    // own.
    EXPECT_EQ(loose->open("folder"), nullptr);
    EXPECT_EQ(loose->getSize("folder"), -1);
    EXPECT_STREQ(loose->getTypeName(), "ResourceStream");
    EXPECT_EQ(loose->getStatus(), 0);
    std::vector<char> buffer(3000);
    // A size of -1 asks for the whole member, so the buffer must hold all 3000 bytes.
    EXPECT_EQ(loose->read("loose.bin", buffer.data(), -1), buffer.data());
    EXPECT_EQ(std::string(buffer.data(), 3000), content);
    EXPECT_EQ(loose->read("missing.bin", buffer.data(), 10), nullptr);
}

TEST(ResourceArchive, ReadingArchiveRefusesToWrite)
{
    {
        Archive archive("r.arc", 1);
        EXPECT_EQ(archive->addMember("m", "abc", 3), 0);
    }
    Archive archive("r.arc", 0);
    EXPECT_EQ(archive->addMember("n", "abc", 3), -1117);
    // Reading adds no terminator. The zeros already in the buffer end the text for the comparison.
    char buffer[8] = {};
    EXPECT_EQ(archive->read("m", buffer, -1), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(archive->read("n", buffer, 3), nullptr);
    EXPECT_EQ(archive->getSize("n"), -1);
}

TEST(ResourceArchive, OpenOnAWritingStreamAnswersNull)
{
    Archive archive("w.arc", 1);
    EXPECT_EQ(archive->addMember("m", "abc", 3), 0);
    // Even a member that was just written cannot be read through the stream that writes it.
    EXPECT_EQ(archive->open("m"), nullptr);
    char buffer[4];
    EXPECT_EQ(archive->read("m", buffer, 3), nullptr);
}

TEST(ResourceArchive, CloseOnlyTakesItsOwnStreams)
{
    testsupport::writeText("f.bin", "hello");
    Archive a(newResourceStream());
    Archive b(newResourceStream());
    std::istream* mine = a->open("f.bin");
    ASSERT_NE(mine, nullptr);
    std::ifstream foreign("f.bin");
    // Close goes by who handed the stream out. A stream of the test's own, one from another
    // archive and a null all answer 0.
    EXPECT_EQ(a->close(&foreign), 0);
    EXPECT_EQ(b->close(mine), 0);
    EXPECT_EQ(a->close(nullptr), 0);
    // The foreign close left the stream alone: it still reads.
    char buffer[5];
    mine->read(buffer, 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(a->close(mine), 1);
    // After a successful close the archive no longer knows the pointer, so a second close answers
    // 0.
    EXPECT_EQ(a->close(mine), 0);
}

TEST(ResourceArchive, OpenMembersReadSideBySide)
{
    std::string one = randomBytes(10000, 1), two = randomBytes(10000, 2);
    {
        Archive archive("side.arc", 1);
        archive->setCompression(1);
        archive->setKey("pair");
        archive->addMember("one", one.data(), 10000);
        archive->addMember("two", two.data(), 10000);
    }
    Archive archive("side.arc", 0);
    archive->setKey("pair");
    std::istream* a = archive->open("one");
    std::istream* b = archive->open("two");
    // The same member may be open twice, and each stream keeps its own place in it.
    std::istream* again = archive->open("one");
    ASSERT_TRUE(a && b && again);
    std::string gotA, gotB, gotAgain;
    char buffer[333];
    // Reads of 333 bytes in turn make each stream go on from where it stood before the other two
    // moved. 31 rounds cover the 10000 bytes, and the remaining 9 must add nothing.
    for (int i = 0; i < 40; ++i) {
        for (auto [in, out] : {std::pair{a, &gotA}, std::pair{b, &gotB}, std::pair{again, &gotAgain}}) {
            in->read(buffer, sizeof buffer);
            out->append(buffer, in->gcount());
        }
    }
    EXPECT_EQ(gotA, one);
    EXPECT_EQ(gotB, two);
    EXPECT_EQ(gotAgain, one);
    // Streams still open when the archive goes are destroyed with it (ASan checks the rest).
    EXPECT_EQ(archive->close(b), 1);
}

TEST(ResourceArchive, MissingArchive)
{
    // A failed open still gives an object. Its status is -1, lookups find nothing, and it has to
    // be released like any other.
    Archive archive("nowhere.arc", 0);
    EXPECT_EQ(archive->getStatus(), -1);
    EXPECT_EQ(archive->open("a"), nullptr);
    EXPECT_EQ(archive->getSize("a"), -1);
    EXPECT_NE(
        testsupport::readText("torvik.log")
            .find("-1 Error: Cannot open the resource archive nowhere.arc: No such file or directory\n"),
        std::string::npos)
        << "the line says why";
    // A folder in place of an archive gets its own reason in the log.
    std::filesystem::create_directory("folder.arc");
    Archive folder("folder.arc", 0);
    EXPECT_EQ(folder->getStatus(), -1);
    EXPECT_NE(testsupport::readText("torvik.log")
                  .find("-1 Error: Cannot open the resource archive folder.arc: it is a folder\n"),
        std::string::npos);
}

TEST(ResourceArchive, ArchiveThatCannotBeCreated)
{
    // The parent folders do not exist, and the archive is not expected to make them.
    Archive archive("no/such/dir/x.arc", 1);
    EXPECT_EQ(archive->getStatus(), -1);
    EXPECT_NE(testsupport::readText("torvik.log")
                  .find("-1 Error: Cannot create the resource archive no/such/dir/x.arc: No such file or "
                        "directory\n"),
        std::string::npos);
    EXPECT_EQ(archive->addMember("m", "abc", 3), -1117);
    // The cast selects the overload for output streams. With a null one the result is still an
    // object, which refuses every member.
    Archive none(newResourceStream(static_cast<std::ofstream*>(nullptr)));
    EXPECT_EQ(none->addMember("m", "abc", 3), -1117);
}

TEST(ResourceArchive, ArchiveOnDiskIsCompleteAfterEveryMember)
{
    // The writer is never released here: what is on disk must stand on its own.
    ResourceStream* writer = newResourceStream("live.arc", 1);
    writer->setCompression(1);
    writer->setKey("live");
    std::string data = randomBytes(50000, 3);
    // Each round adds a member and reads all members so far through a second stream while the
    // writer stays open, so nothing may wait in memory for the release.
    for (int i = 0; i < 3; ++i) {
        std::string name = "m" + std::to_string(i);
        ASSERT_EQ(writer->addMember(name.c_str(), data.data(), 50000), 0);
        Archive reader("live.arc", 0);
        reader->setKey("live");
        for (int j = 0; j <= i; ++j)
            EXPECT_EQ(readMember(reader.stream, ("m" + std::to_string(j)).c_str()), data) << i << " " << j;
    }
    writer->release();
}

TEST(ResourceArchive, SourceEndingEarlyRollsTheMemberBack)
{
    struct Case {
        const char* what;
        int compress;
        const char* key;
        bool ownStream;
    };
    Case cases[] = {
        {"plain file", 0, nullptr, false},
        {"packed file", 1, "key", false},
        {"plain stream", 0, nullptr, true},
        {"packed stream", 1, "key", true},
    };
    std::string data = randomBytes(5000, 4);
    for (const Case& c : cases) {
        std::filesystem::remove("short.arc");
        // Half of the cases hand over an open stream in place of a file name, since the member has
        // to be taken back there too.
        ResourceStream* writer = c.ownStream
            ? newResourceStream(new std::ofstream("short.arc", std::ios::binary))
            : newResourceStream("short.arc", 1);
        writer->setCompression(c.compress);
        writer->setKey(c.key);
        EXPECT_EQ(writer->addMember("before", data.data(), 5000), 0);
        // Measured with the writer still open, so it stands for what is on disk at that moment.
        uintmax_t sizeBefore = std::filesystem::file_size("short.arc");
        std::istringstream shortSource(data.substr(0, 3000));
        // The source holds 3000 of the promised 5000 bytes. The shortage shows only after part of
        // the member has been taken in, so the writer has to undo it.
        EXPECT_EQ(writer->addMember("cut", &shortSource, 5000), -1119) << c.what;
        EXPECT_EQ(writer->getSize("cut"), -1) << c.what;
        // For a caller's own stream only the reading below is checked, not the length of the file.
        if (!c.ownStream) {
            EXPECT_EQ(std::filesystem::file_size("short.arc"), sizeBefore) << c.what;
        }
        // The name is free again, and the archive reads as if the cut member never came.
        {
            Archive reader("short.arc", 0);
            reader->setKey(c.key);
            EXPECT_EQ(readMember(reader.stream, "before"), data) << c.what;
            EXPECT_EQ(reader->getSize("cut"), -1) << c.what;
        }
        // The second try uses 4000 bytes, more than the cut one supplied, and "after" then proves
        // that the writer still knows where the next member belongs.
        EXPECT_EQ(writer->addMember("cut", data.data(), 4000), 0) << c.what;
        EXPECT_EQ(writer->addMember("after", data.data(), 100), 0) << c.what;
        writer->release();
        Archive reader("short.arc", 0);
        reader->setKey(c.key);
        EXPECT_EQ(readMember(reader.stream, "before"), data) << c.what;
        EXPECT_EQ(readMember(reader.stream, "cut"), data.substr(0, 4000)) << c.what;
        EXPECT_EQ(readMember(reader.stream, "after"), data.substr(0, 100)) << c.what;
    }
}

TEST(ResourceArchive, AddMemberFromAStream)
{
    std::string data = randomBytes(5000, 5);
    {
        Archive archive("stream.arc", 1);
        // 15 bytes follow the 5000 asked for, and none of them may end up in the member.
        std::istringstream source(data + "more than asked");
        EXPECT_EQ(archive->addMember("s", &source, 5000), 0);
        // A null source and a negative size answer the same code as a source that ends early, and
        // neither leaves a member behind.
        EXPECT_EQ(archive->addMember("null", static_cast<std::istream*>(nullptr), 10), -1119);
        EXPECT_EQ(archive->addMember("negative", "abc", -1), -1119);
        // A null name is accepted and stored as the empty name, under which it is read back below.
        EXPECT_EQ(archive->addMember(nullptr, "abc", 3), 0);
    }
    Archive archive("stream.arc", 0);
    EXPECT_EQ(readMember(archive.stream, "s"), data);
    EXPECT_EQ(readMember(archive.stream, ""), "abc");
    EXPECT_EQ(archive->getSize("null"), -1);
}

TEST(DefaultResourceStream, ReplacingReleasesThePreviousOne)
{
    EXPECT_EQ(defaultResourceStream(), nullptr);
    // Both streams pass to the default slot, which releases them, so the test does not release
    // either one itself.
    ResourceStream* first = newResourceStream();
    ResourceStream* second = newResourceStream();
    EXPECT_EQ(setDefaultResourceStream(first), first);
    // Setting the same stream again keeps it alive.
    EXPECT_EQ(setDefaultResourceStream(first), first);
    // A setter that released the old stream before comparing it with the new one would leave a
    // destroyed object here.
    EXPECT_EQ(defaultResourceStream()->getStatus(), 0);
    EXPECT_EQ(setDefaultResourceStream(second), second);
    EXPECT_EQ(defaultResourceStream(), second);
    releaseDefaultResourceStream();
    EXPECT_EQ(defaultResourceStream(), nullptr);
}

}  // namespace
