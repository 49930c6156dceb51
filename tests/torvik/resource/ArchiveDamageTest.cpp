// Archives from outside: absurd name lengths, offsets and sizes, cut files and corrupt members
// are read without a crash, without unbounded memory, and a member never yields bytes from
// outside its own stored range.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "torvik/ResourceStream.h"

namespace {

// Builds an archive file header by header.
struct ArchiveBytes {
    // Damaged archives are put together in memory, saved, and read back through the library.
    // ArchiveBytes only ever appends to this string, so a data offset has to be worked out from
    // its length before the header goes in. Reader opens the saved file and releases it at the end
    // of the scope, and readAll drains one member into a string. Whole members stand beside the
    // damaged ones to show what must survive.
    std::string bytes;

    void int32(int32_t value)
    {
        // Low byte first. The unsigned cast keeps the shift well defined for the negative values
        // the tests write, so -1 becomes four bytes of ff.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(static_cast<uint32_t>(value) >> (8 * i)));
    }
    // A member as the writer would make it, flags 0.
    void member(const std::string& name, const std::string& data)
    {
        // The offset counts from the start of the file and points just past this header: 20 bytes
        // of numbers plus the name. For "good" in an empty archive that is 0 + 20 + 4 = 24.
        header(name, static_cast<int32_t>(bytes.size() + 20 + name.size()), static_cast<int32_t>(data.size()),
            static_cast<int32_t>(data.size()), 0);
        bytes += data;
    }
    // Nothing is checked here, so a test can claim any offset or size. The caller appends whatever
    // data should follow.
    void header(const std::string& name, int32_t offset, int32_t unpacked, int32_t stored, int32_t flags)
    {
        int32(static_cast<int32_t>(name.size()));
        bytes += name;
        int32(offset);
        int32(unpacked);
        int32(stored);
        int32(flags);
    }
    void save(const char* path) { testsupport::writeText(path, bytes); }
};

// A missing member gives a marker text, which keeps it apart from a member that is there but
// empty.
std::string readAll(ResourceStream* archive, const char* name)
{
    std::istream* in = archive->open(name);
    if (!in)
        return "<not found>";
    std::string out;
    char buffer[1000];
    do {
        // The last short read fails the stream but still delivers its bytes. The read after it
        // delivers none, and that ends the loop.
        in->read(buffer, sizeof buffer);
        out.append(buffer, in->gcount());
    } while (in->gcount() > 0);
    archive->close(in);
    return out;
}

struct Reader {
    explicit Reader(const char* path)
        : archive(newResourceStream(path, 0))
    {
    }
    // Releasing here also covers a test that leaves early through a fatal assertion.
    ~Reader() { archive->release(); }
    ResourceStream* archive;
};

TEST(ArchiveDamage, AbsurdNameLengthsEndTheDirectory)
{
    // Even the modest 100 is too long, as only 45 bytes follow it. The negative lengths must not
    // turn into huge unsigned ones.
    for (int32_t length : {INT32_MAX, 1 << 30, -1, INT32_MIN, 100}) {
        ArchiveBytes a;
        a.member("good", "GOOD");
        a.int32(length);
        a.bytes += "garbage that is shorter than the claimed name";
        a.save("names.arc");
        Reader reader("names.arc");
        // A directory that breaks off is no open error: the status stays 0 and the members before
        // the break remain.
        EXPECT_EQ(reader.archive->getStatus(), 0);
        EXPECT_EQ(readAll(reader.archive, "good"), "GOOD") << length;
        EXPECT_EQ(reader.archive->getSize("garbage"), -1) << length;
    }
}

TEST(ArchiveDamage, NameOverTheCapKeepsItsFirst1000Bytes)
{
    std::string longName(1500, 'n');
    // Letters that change with the position would show a name taken from the wrong part of the
    // 1500 bytes.
    for (size_t i = 0; i < longName.size(); ++i)
        longName[i] = static_cast<char>('a' + i % 26);
    ArchiveBytes a;
    a.member(longName, "LONG");
    a.member("next", "NEXT");
    a.save("long.arc");
    Reader reader("long.arc");
    EXPECT_EQ(readAll(reader.archive, longName.substr(0, 1000).c_str()), "LONG");
    // The name asked for is not cut to the cap, so the full 1500 bytes match nothing.
    EXPECT_EQ(reader.archive->getSize(longName.c_str()), -1);
    // Finding this member proves that the 500 name bytes over the cap were skipped, not taken for
    // header numbers.
    EXPECT_EQ(readAll(reader.archive, "next"), "NEXT");
}

// A name byte 0 ends the name's text: the member is found by what comes before it, and a later
// member of the same text replaces it.
TEST(ArchiveDamage, NameWithANulByteIsItsTextBeforeIt)
{
    ArchiveBytes a;
    // The explicit length 10 carries the zero byte and "junk" into the string, where a plain
    // literal would end at "first".
    a.member(std::string("first\0junk", 10), "ONE");
    a.member("other", "OTHER");
    a.member(std::string("other\0", 6), "TWO");
    a.save("nul.arc");
    Reader reader("nul.arc");
    EXPECT_EQ(readAll(reader.archive, "first"), "ONE");
    EXPECT_EQ(readAll(reader.archive, "other"), "TWO");
    EXPECT_EQ(reader.archive->getSize("first"), 3);
}

// Headers that lie across the edges of the directory's read window, with names of every
// length around them, are all read.
TEST(ArchiveDamage, HeadersAcrossTheReadWindowAreRead)
{
    ArchiveBytes a;
    std::vector<std::string> names;
    // Name padding repeats every 37 members and data length every 1013, so the header positions
    // keep shifting until the file reaches 614400 bytes.
    for (int i = 0; a.bytes.size() < (600u << 10); ++i) {
        names.push_back(std::to_string(i) + std::string(i % 37, 'n'));
        // Ending the data with the member's own name makes a mix-up of two members visible.
        a.member(names.back(), std::string(static_cast<size_t>(i % 1013), 'd') + names.back());
    }
    a.save("window.arc");
    Reader reader("window.arc");
    for (size_t i = 0; i < names.size(); ++i) {
        std::string expected = std::string(i % 1013, 'd') + names[i];
        ASSERT_EQ(reader.archive->getSize(names[i].c_str()), static_cast<int>(expected.size())) << i;
        // Sizes are compared for every member, contents only for one in 97.
        if (i % 97 == 0) {
            EXPECT_EQ(readAll(reader.archive, names[i].c_str()), expected) << i;
        }
    }
}

TEST(ArchiveDamage, CutFilesKeepWhatIsWhole)
{
    ArchiveBytes a;
    a.member("first", "0123456789");
    a.member("second", "abcdefghij");
    // The first header takes 20 + 5 = 25 bytes and its data runs to 35, the second member's data
    // from 61 to 71. A cut at 30 therefore leaves "first" found, reading "01234", and "second"
    // unknown.
    for (size_t cut = 0; cut < a.bytes.size(); ++cut) {
        ArchiveBytes b{a.bytes.substr(0, cut)};
        b.save("cut.arc");
        Reader reader("cut.arc");
        std::string first = readAll(reader.archive, "first");
        std::string second = readAll(reader.archive, "second");
        // A cut member is found with its header but reads short; nothing else appears.
        if (first != "<not found>") {
            EXPECT_EQ(first, std::string("0123456789").substr(0, first.size())) << cut;
        }
        if (second != "<not found>") {
            EXPECT_EQ(second, std::string("abcdefghij").substr(0, second.size())) << cut;
        }
        // The header alone decides whether a member is found, so a cut at exactly 25 finds "first"
        // with no data at all.
        EXPECT_EQ(first == "<not found>", cut < 25) << cut;
    }
}

TEST(ArchiveDamage, MembersOnlyReadTheirOwnStoredRange)
{
    ArchiveBytes a;
    a.member("one", "1111111111");  // data at 23..33
    a.member("two", "2222222222");  // data at 56..66
    std::string prefix = a.bytes;
    struct Case {
        const char* what;
        int32_t offset;
        int32_t stored;
        std::string expected;
    };
    int32_t dataOfTwo = 56;
    // The prefix is 66 bytes, the header of "bad" takes 23 and "TAIL" takes 4, so the file ends at
    // 93 and end - 4 is where "TAIL" starts.
    int32_t end = static_cast<int32_t>(prefix.size() + 23 + 4);
    // The overlapping case starts at 53, three bytes before the data of "two". Those three are the
    // zero upper bytes of its flags, hence the expected zeros before "222". An explicit length of
    // 6 keeps them in the string.
    Case cases[] = {
        {"overlapping another member", dataOfTwo - 3, 6,
            std::string("\0\0\0"
                        "222",
                6)},
        {"past the end of the file", end + 1000, 50, ""},
        {"far past the end", INT32_MAX - 10, 50, ""},
        {"negative offset", -5, 10, ""},
        {"size past the end", end - 4, 1000000, "TAIL"},
        {"zero size", dataOfTwo, 0, ""},
    };
    for (const Case& c : cases) {
        ArchiveBytes b{prefix};
        // Every case claims 1000000 unpacked bytes, although at most 6 can be delivered.
        b.header("bad", c.offset, 1000000, c.stored, 0);
        b.bytes += "TAIL";
        b.save("range.arc");
        Reader reader("range.arc");
        EXPECT_EQ(readAll(reader.archive, "bad"), c.expected) << c.what;
        EXPECT_EQ(readAll(reader.archive, "one"), "1111111111") << c.what;
        EXPECT_EQ(readAll(reader.archive, "two"), "2222222222") << c.what;
        // The unpacked size is only what the header says; read(-1) must not overrun.
        std::vector<char> buffer(1000000);
        // The buffer is answered even when the member delivers fewer bytes than its header claims.
        EXPECT_EQ(reader.archive->read("bad", buffer.data(), -1), buffer.data()) << c.what;
    }
}

TEST(ArchiveDamage, NegativeStoredSizeEndsTheDirectory)
{
    ArchiveBytes a;
    a.member("first", "0123456789");
    // A reader that moved on by the stored size from the end of this header would go back from 59
    // to 29, into the data of "first", and could go round without end.
    a.header("loop", 20, 10, -30, 0);
    a.member("hidden", "xyz");
    a.save("negative.arc");
    Reader reader("negative.arc");
    EXPECT_EQ(readAll(reader.archive, "first"), "0123456789");
    EXPECT_EQ(reader.archive->getSize("loop"), -1);
    // This member is whole, but it lies behind the bad size and is given up with the rest.
    EXPECT_EQ(reader.archive->getSize("hidden"), -1);
}

TEST(ArchiveDamage, CorruptAndMislabelledMembersReadShort)
{
    std::string garbage(3000, '\x5c');
    ArchiveBytes a;
    // Data of "corrupt" begins after the name length, seven name bytes and four numbers, at 27.
    int32_t offset = 4 + 7 + 16;
    a.header("corrupt", offset, 100000, static_cast<int32_t>(garbage.size()), 1);
    a.bytes += garbage;
    // The two low bits ask for both layers, and the many bits set above them must not change that.
    a.header("both", static_cast<int32_t>(a.bytes.size() + 4 + 4 + 16), 100000,
        static_cast<int32_t>(garbage.size()), 3 | 0x7ffffff0);
    a.bytes += garbage;
    a.save("corrupt.arc");
    Reader reader("corrupt.arc");
    reader.archive->setKey("some key");
    // A zlib stream must have 8 in the low four bits of its first byte. Here they are 12, so
    // inflating yields nothing.
    EXPECT_EQ(readAll(reader.archive, "corrupt"), "");
    // What deciphering makes of the garbage is not predictable, so only the claimed size serves as
    // a limit.
    EXPECT_LT(readAll(reader.archive, "both").size(), 100000u);
}

TEST(ArchiveDamage, EmptyAndTinyFiles)
{
    // The four zero bytes need their explicit length. They would read as the length of an empty
    // name, which is why the empty name is looked up below.
    for (const std::string& bytes : {std::string(), std::string("\x01"), std::string("\0\0\0\0", 4)}) {
        testsupport::writeText("tiny.arc", bytes);
        Reader reader("tiny.arc");
        EXPECT_EQ(reader.archive->getStatus(), 0);
        // Even four zero bytes are no member: a header needs 20.
        EXPECT_EQ(reader.archive->getSize(""), -1);
    }
}

}  // namespace
