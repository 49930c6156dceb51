// The archive format against an independent implementation: a Python script (standard zlib,
// DES through openssl) writes archives that the library reads and reads archives that the
// library writes, with plain, compressed, enciphered and compressed-and-enciphered members.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "torvik/ResourceStream.h"

using testsupport::haveProgram;
using testsupport::readText;
using testsupport::run;

namespace {

// Archives go both ways between the library and the script, which is run as a separate program.
// Both tests walk the same members table, and contentOf makes each member's bytes again whenever
// they are needed, so no sample files are kept. The script gets the key on its command line and
// the library gets it through setKey. Without the two programs the fixture skips the tests.
const std::string peer
    = std::string("python3 ") + TORVIK_SOURCE_DIR + "/tests/torvik/resource/archive_peer.py";
const char* const key = "Quavero";

// Bit 0 of the flags asks for compression and bit 1 for enciphering. The size is that of the plain
// content.
struct Member {
    const char* name;
    int flags;
    size_t size;
};

// The enciphered sizes cover the cases of 8-byte blocks: 13 is one block and five bytes, 40001
// leaves one byte over, and 7 has no whole block.
const Member members[] = {
    {"plain.bin", 0, 5000},
    {"empty.bin", 0, 0},
    {"sound.wav", 1, 123457},
    {"secret.bmp", 2, 13},
    {"secret-big.bin", 2, 40001},
    {"both.bin", 3, 99999},
    {"both-small.bin", 3, 5},
    {"tail7.bin", 2, 7},
};

std::string contentOf(const Member& m)
{
    // Seeding from size and flags gives the same bytes on every call, for example 7 * 31 + 2 = 219
    // for "tail7.bin".
    std::mt19937 random(static_cast<unsigned>(m.size) * 31 + static_cast<unsigned>(m.flags));
    std::string bytes(m.size, '\0');
    // About a quarter of the bytes are arbitrary and the rest lie between A and D, so compression
    // has something to gain without the data being trivial.
    for (char& c : bytes)
        c = static_cast<char>(random() % 4 == 0 ? random() : 'A' + random() % 4);
    return bytes;
}

class ArchivePeer : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running.
        if (!haveProgram("python3") || !haveProgram("openssl"))
            GTEST_SKIP() << "python3 and openssl are needed";
    }
};

TEST_F(ArchivePeer, LibraryReadsWhatPythonWrote)
{
    std::string command = peer + " pack peer.arc " + key;
    for (const Member& m : members) {
        std::string file = std::string("in-") + m.name;
        testsupport::writeText(file, contentOf(m));
        // Each member adds three arguments: its name in the archive, its flags and the file with
        // its content.
        command += std::string(" ") + m.name + " " + std::to_string(m.flags) + " " + file;
    }
    ASSERT_EQ(run(command), 0);
    ResourceStream* archive = newResourceStream("peer.arc", 0);
    ASSERT_EQ(archive->getStatus(), 0);
    archive->setKey(key);
    for (const Member& m : members) {
        std::string expected = contentOf(m);
        EXPECT_EQ(archive->getSize(m.name), static_cast<int>(m.size)) << m.name;
        // The extra byte gives the empty member a real buffer too, so that its address can be told
        // from the null of a failed read.
        std::vector<char> buffer(m.size + 1);
        ASSERT_EQ(archive->read(m.name, buffer.data(), -1), buffer.data()) << m.name;
        EXPECT_EQ(std::string(buffer.data(), m.size), expected) << m.name;
    }
    archive->release();
}

TEST_F(ArchivePeer, PythonReadsWhatTheLibraryWrote)
{
    ResourceStream* archive = newResourceStream("ours.arc", 1);
    for (const Member& m : members) {
        // Both settings stay on the stream, so they are set anew for every member. A null key
        // turns enciphering off.
        archive->setCompression(m.flags & 1);
        archive->setKey(m.flags & 2 ? key : nullptr);
        std::string data = contentOf(m);
        ASSERT_EQ(archive->addMember(m.name, data.data(), static_cast<int>(data.size())), 0) << m.name;
    }
    archive->release();
    std::filesystem::create_directory("out");
    std::string listing;
    ASSERT_EQ(run(peer + " unpack ours.arc " + key + " out", &listing), 0) << listing;
    std::istringstream lines(listing);
    for (const Member& m : members) {
        std::string name;
        int flags = -1;
        size_t unpacked = 0, stored = 0;
        // The listing must keep the order of adding. A missing line leaves the name empty and
        // fails the first comparison.
        lines >> name >> flags >> unpacked >> stored;
        EXPECT_EQ(name, m.name);
        EXPECT_EQ(flags, m.flags) << m.name;
        EXPECT_EQ(unpacked, m.size) << m.name;
        // Enciphering alone keeps the length. A compressed size depends on the compressor, so it
        // is not compared.
        if (m.flags == 2 || m.flags == 0) {
            EXPECT_EQ(stored, m.size) << m.name;
        }
        EXPECT_EQ(readText(std::string("out/") + m.name), contentOf(m)) << m.name;
    }
}

}  // namespace
