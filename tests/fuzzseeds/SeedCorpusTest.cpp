// The fuzz targets' seed corpora (fuzz/corpus/<target>, made by scripts/make-fuzz-seeds.sh):
// every target has seeds, and each seed is an input its reader takes whole, so that fuzzing
// starts from the formats rather than from nothing.
#include "Iff2Qvi.h"
#include "Settings.h"
#include "TestSupport.h"
#include "platform/testing.h"
#include "resource/ArchiveDirectory.h"
#include "resource/ArchiveEntry.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"
#include "torvik/Font.h"
#include "torvik/ResourceStream.h"
#include "torvik/SoundBuffer.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Walks the corpus folders and hands seeds to the reader of their format, checking that they are
// accepted. seedsOf() gives an empty list for a missing folder, so a loop over it would pass
// without a single check; the folder test and the counts of member kinds, fonts and waves guard
// against that. The SeedCorpus fixture opens a console on the virtual machine for the tests that
// read through it, while the folder and tool tests run without one.
const fs::path sourceDir = TORVIK_SOURCE_DIR;
const fs::path corpusDir = sourceDir / "fuzz" / "corpus";

// The seeds of a target, by path.
std::vector<fs::path> seedsOf(const std::string& target)
{
    std::vector<fs::path> seeds;
    if (fs::is_directory(corpusDir / target))
        for (const fs::directory_entry& entry : fs::directory_iterator(corpusDir / target))
            seeds.push_back(entry.path());
    // directory_iterator promises no order; sorting makes each run take the seeds alike.
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

std::string bytesOf(const fs::path& path)
{
    std::vector<uint8_t> bytes = testsupport::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The readers of bitmaps, fonts and sounds need a console.
class SeedCorpus : public testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::useVirtualMachine();
        platform::testing::setDesktop(1024, 768, 16);
        console = newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&windowProc), 0);
        ASSERT_NE(console, nullptr);
    }

    void TearDown() override
    {
        DestroyConsole(getConsole());
        MSG msg;
        // Emptied after the console is destroyed, so that messages posted while its window went
        // away are not left for the next test.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        platform::testing::resetDisplay();
    }

    Console* console = nullptr;
};

TEST(SeedCorpusFolders, EveryFuzzTargetHasSeeds)
{
    std::set<std::string> targets;
    for (const fs::directory_entry& entry : fs::directory_iterator(sourceDir / "fuzz"))
        if (entry.path().extension() == ".cpp")
            targets.insert(entry.path().stem().string());
    // The tools declare their targets in their own CMake files.
    const std::string declared = "add_executable(fuzz_";
    for (const char* tool : {"tools/iffconv/CMakeLists.txt", "tools/setup/CMakeLists.txt"}) {
        std::string text = testsupport::readText(sourceDir / tool);
        for (size_t at = text.find(declared); at != std::string::npos; at = text.find(declared, at + 1)) {
            size_t begin = at + declared.size();
            // The name runs up to the first space or bracket: "add_executable(fuzz_settings
            // main.cpp)" would give "settings", which is also the folder's name under the corpus.
            targets.insert(text.substr(begin, text.find_first_of(" )", begin) - begin));
        }
    }
    // A floor under the search itself: if it found nothing, the loop below would have nothing to
    // check and would pass.
    EXPECT_GE(targets.size(), 8u);
    for (const std::string& target : targets)
        EXPECT_FALSE(seedsOf(target).empty()) << "no seeds for fuzz_" << target;
}

TEST_F(SeedCorpus, ArchivesHoldAllFourMemberKindsAndReadBack)
{
    std::set<std::string> kinds;
    for (const fs::path& seed : seedsOf("archive_directory")) {
        SCOPED_TRACE(seed.filename().string());
        ResourceStream* archive = newResourceStream(seed.c_str(), 0);
        ASSERT_EQ(archive->getStatus(), 0);
        archive->setKey("fuzzkey");
        for (const char* name : {"plain", "compressed", "enciphered", "compressed-enciphered"}) {
            int size = archive->getSize(name);
            // A kind with a negative size is passed over, since no single archive has to hold all
            // four; the set gathers them over all the seeds and must come to four in the end.
            if (size < 0)
                continue;
            std::string text(static_cast<size_t>(size), '\0');
            ASSERT_NE(archive->read(name, text.data(), size), nullptr) << name;
            EXPECT_EQ(text.rfind("Torvik seeds:", 0), 0u) << name;
            EXPECT_TRUE(text.ends_with(name)) << name;
            kinds.insert(name);
        }
        archive->release();
    }
    EXPECT_EQ(kinds.size(), 4u);

    // The member target's seeds: a byte of flags (and read size), then the stored bytes.
    std::set<int> flags;
    for (const fs::path& seed : seedsOf("archive_member")) {
        SCOPED_TRACE(seed.filename().string());
        std::string bytes = bytesOf(seed);
        ASSERT_GE(bytes.size(), 2u);
        std::istringstream stored(bytes.substr(1));
        // The low two bits of the first byte are the member's flags, so a byte of 6 gives 2. That
        // byte is not part of the stored data, hence the size of one less than the seed's.
        ArchiveEntry entry(String("m"), 0, 0, int32_t(bytes.size() - 1), bytes[0] & 3);
        std::vector<std::istream*> layers;
        std::istream* in = buildMemberChain(&stored, entry, "fuzzkey", layers);
        std::string out((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(out.rfind("Torvik seeds:", 0), 0u);
        // The layers belong to the caller. Going from last to first deletes a layer before any
        // that it was built on, and `stored`, on the stack, outlives them all.
        for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
            delete *layer;
        flags.insert(bytes[0] & 3);
    }
    EXPECT_EQ(flags, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(SeedCorpus, ImagesAndFontsAreRead)
{
    for (const fs::path& seed : seedsOf("load_bmp")) {
        SCOPED_TRACE(seed.filename().string());
        Drawable* bitmap = loadBMP(seed.c_str());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->getLastResult(), 0);
        bitmap->release();
    }
    for (const fs::path& seed : seedsOf("bmp_stream")) {
        SCOPED_TRACE(seed.filename().string());
        std::string bytes = bytesOf(seed);
        ASSERT_GE(bytes.size(), 2u);
        // Bit 0 picks the overload, the high four bits give its first number from 1 to 16 and bits
        // 1 to 3 the second from 1 to 8: 0x35 gives 4 and 3. The byte is made unsigned, as a
        // negative char would shift to a negative number.
        const uint8_t mode = uint8_t(bytes[0]);
        std::istringstream in(bytes.substr(1));
        Drawable* bitmap
            = (mode & 1) ? newBitmap(in, 1 + (mode >> 4), 1 + ((mode >> 1) & 7), 0) : newBitmap(in, 0);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->getLastResult(), 0);
        EXPECT_EQ(in.peek(), EOF) << "the whole seed is the image";
        bitmap->release();
    }
    int fonts = 0;
    for (const fs::path& seed : seedsOf("font_file")) {
        // Other files in the folder are passed over; the count after the loop makes sure that at
        // least one font was read.
        if (seed.extension() != ".zoft")
            continue;
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        Font* font = newFont(in);
        ASSERT_NE(font, nullptr);
        EXPECT_GT(font->getTextWidth("Seed", -1), 0);
        font->release();
        ++fonts;
    }
    EXPECT_GE(fonts, 1);
}

TEST_F(SeedCorpus, WavesArePlayable)
{
    int pcm = 0;
    for (const fs::path& seed : seedsOf("wave_file")) {
        // rfind with position 0 can match only at the start, so this keeps the names that begin
        // with "pcm" and skips the rest.
        if (seed.filename().string().rfind("pcm", 0) != 0)
            continue;
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        SoundBuffer* clip = loadWaveFile(&in, 0, 1);
        ASSERT_NE(clip, nullptr);
        clip->release();
        ++pcm;
    }
    EXPECT_GE(pcm, 3);
}

TEST(SeedCorpusTools, SettingsAndSamplesAreRead)
{
    for (const fs::path& seed : seedsOf("settings")) {
        SCOPED_TRACE(seed.filename().string());
        quaverosetup::Settings settings;
        EXPECT_TRUE(quaverosetup::readSettings(seed.string(), settings));
        EXPECT_LE(fs::file_size(seed), quaverosetup::kSettingsFileSize);
    }
    for (const fs::path& seed : seedsOf("iffconv")) {
        SCOPED_TRACE(seed.filename().string());
        std::string in = seed.string();
        // argv[0] fills the place of the program's name, so the count of 3 covers it and the two
        // file names. The converter runs inside the test and writes its messages to the string
        // streams.
        const char* argv[] = {"IFF2QVI", in.c_str(), "out.qvi"};
        std::ostringstream console, warnings;
        EXPECT_EQ(runIFF2QVI(3, argv, console, warnings), 0) << console.str();
        // An exit status of 0 is not enough: a seed that converts with a warning fails as well.
        EXPECT_EQ(warnings.str(), "");
    }
}

}  // namespace
