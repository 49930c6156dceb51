// Wave files as clips: the size rule, headers that lie or make no sense, files made by sox and
// the real files of the test data, and the default archive before the file system.
#include "SoundFixture.h"

#include "resource/DefaultStream.h"
#include "sound/SoundBufferImpl.h"

#include <filesystem>
#include <fstream>
#include <functional>

using namespace soundtest;

namespace {

using WaveFileTest = SoundFixture;

// Runs the stream overload of loadWaveFile on bytes held in memory. The stream is gone when this
// returns, so the callers can use the clip only because it does not read from the stream later. A
// refused file comes back as null, which the cast leaves null.
SoundBufferImpl* load(const std::string& bytes)
{
    std::istringstream in(bytes);
    return static_cast<SoundBufferImpl*>(loadWaveFile(&in, 0, 1));
}

// Writes the low `bytes` bytes of `v`, lowest first, as RIFF stores its numbers: le(22050, 2)
// gives 0x22 0x56, since 22050 is 0x5622. Higher bytes are dropped without notice, and `bytes`
// must not exceed 4, because shifting a 32-bit value by 32 or more is undefined.
std::string le(uint32_t v, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
    return out;
}

// One chunk: its identifier, its size (the body's unless given) and its body with the pad
// byte of an odd size.
std::string chunk(const std::string& id, const std::string& body, int64_t size = -1)
{
    // A negative `size` means "measure the body". The parameter is 64 bits wide so that a false
    // size such as 0xFFFFFF00 stays positive and reaches the file unchanged.
    std::string out
        = id + le(size < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(size), 4) + body;
    // The pad byte is left out of the size field: "abc" is written with size 3 but takes four
    // bytes, and a reader that skips just three lands one byte early on the next identifier.
    if (body.size() % 2)
        out.push_back('\0');
    return out;
}

// The 16 format bytes of a PCM tag (or any other), then `extra`.
std::string formatBody(int tag, int channels, uint32_t rate, int bits, const std::string& extra = "")
{
    // Bytes per frame, rounded down: 16-bit mono gives 2, and so 44100 bytes per second at 22050
    // Hz. The 4-bit ADPCM case gives 0 here and in the byte rate, which does no harm because that
    // file is to be refused for its tag.
    int align = channels * bits / 8;
    return le(static_cast<uint32_t>(tag), 2) + le(static_cast<uint32_t>(channels), 2) + le(rate, 4)
        + le(rate * static_cast<uint32_t>(align), 4) + le(static_cast<uint32_t>(align), 2)
        + le(static_cast<uint32_t>(bits), 2) + extra;
}

// The 24 bytes that make a format extensible: cbSize 22, valid bits, channel mask, sub-format.
std::string extensible(int bits, uint16_t subTag)
{
    // The tail holds zero bytes, so its length of 14 has to be passed below; a string built from
    // the bare pointer would stop at the first zero. The parts add up to 2 + 2 + 4 + 2 + 14 = 24,
    // and cbSize says 22 because it does not count its own two bytes.
    const char tail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
    return le(22, 2) + le(static_cast<uint32_t>(bits), 2) + le(4, 4) + le(subTag, 2) + std::string(tail, 14);
}

// The RIFF size counts the four form bytes and the chunks, but not the eight bytes of "RIFF" and
// the size itself. A 24-byte fmt chunk and a data chunk with 12 bytes of sound give 4 + 24 + 20 =
// 48 in a file of 56 bytes.
std::string riff(const std::string& chunks, const char* form = "WAVE")
{
    return "RIFF" + le(static_cast<uint32_t>(4 + chunks.size()), 4) + form + chunks;
}

// The bytes in the clip's buffer.
std::string clipBytes(SoundBufferImpl* clip)
{
    // The lock covers the whole buffer from offset 0, so nothing wraps round and the first part
    // holds it all; the second part is just handed back to Unlock. A failed lock gives an empty
    // string, which then fails the comparison with the expected sound.
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    IDirectSoundBuffer* buffer = clip->getBuffer(0);
    if (FAILED(
            buffer->Lock(0, clip->getBufferBytes(), &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER)))
        return {};
    std::string out(static_cast<const char*>(part1), bytes1);
    buffer->Unlock(part1, bytes1, part2, bytes2);
    return out;
}

// The clip's size is the smallest of three numbers: the data size, the RIFF size less 36, and the
// bytes really there. The 36 is what a canonical header puts between the RIFF size and the sound:
// 4 for the form, 24 for the fmt chunk, 8 for the data chunk's header. So 1036 allows 1000 bytes
// although the data chunk claims 5000. Below 36 the subtraction has no sensible result, and the
// RIFF size drops out of the rule.
TEST_F(WaveFileTest, SizeRuleAndLyingHeaders)
{
    struct Case {
        uint32_t riff, data;
        // Sound bytes that really follow the header, whatever its two sizes claim.
        size_t present;
        DWORD expected;
    } cases[] = {
        {36 + 4000, 4000, 4000, 4000},  // canonical
        {1036, 5000, 6000, 1000},  // the data size claims more than the RIFF size allows
        {20, 800, 900, 800},  // a RIFF size below 36 leaves the data size in force
        {36 + 5000, 5000, 300, 300},  // the file holds less than both claim: what is there
        {0xFFFFFFFF, 0xFFFFFFF0, 64, 64},  // absurd sizes cost only what is there
    };
    for (const Case& c : cases) {
        SoundBufferImpl* clip = load(wave(c.riff, 2, 44100, 16, c.data, std::string(c.present, '\x11')));
        ASSERT_NE(clip, nullptr) << c.riff << "/" << c.data;
        EXPECT_EQ(clip->getBufferBytes(), c.expected) << c.riff << "/" << c.data;
        clip->release();
    }
}

// Accepted files must yield exactly the twelve bytes of `data`, whatever surrounds them; refused
// ones must yield null and a warning that names the reason. "data size past the RIFF size" meets
// the size rule again: the RIFF size is 48, and 48 - 36 = 12 wins over the claimed 5000.
TEST_F(WaveFileTest, ChunksAreWalkedToTheFormatAndTheData)
{
    const std::string data = samples16({100, -200, 300, -400, 500, -600});
    const std::string pcm = chunk("fmt ", formatBody(1, 1, 22050, 16));
    const std::string list = chunk("LIST", "INFOISFT\x05\0\0\0Lavf\0");
    // The refusals depend on how far the walk gets. A data chunk met before fmt ends it, even
    // though a good fmt follows. The LIST that claims 0xFFFFFF00 bytes swallows the real data
    // chunk behind it, so the report is a missing data chunk. "short fmt" honestly states a size
    // of 14, while "fmt cut short" claims 16 and holds 8 bytes after its chunk header.
    struct Case {
        const char* what;
        std::string file;
        const char* reason;  // null: the clip holds exactly `data`
    } cases[] = {
        {"canonical", riff(pcm + chunk("data", data)), nullptr},
        {"LIST before data", riff(pcm + list + chunk("data", data)), nullptr},
        {"chunks before fmt, odd sizes padded",
            riff(chunk("JUNK", "abc") + chunk("bext", "x") + pcm + chunk("data", data)), nullptr},
        {"fmt with cbSize", riff(chunk("fmt ", formatBody(1, 1, 22050, 16, le(0, 2))) + chunk("data", data)),
            nullptr},
        {"extensible PCM",
            riff(chunk("fmt ", formatBody(0xFFFE, 1, 22050, 16, extensible(16, 1))) + chunk("data", data)),
            nullptr},
        {"a chunk after data is not sound",
            riff(pcm + chunk("data", data) + chunk("smpl", std::string(60, '\x7F'))), nullptr},
        {"data size past the RIFF size", riff(pcm + chunk("data", data, 5000)).substr(0, 44 + data.size()),
            nullptr},
        {"extensible float",
            riff(chunk("fmt ", formatBody(0xFFFE, 1, 22050, 32, extensible(32, 3))) + chunk("data", data)),
            "its extensible format is not PCM"},
        {"float", riff(chunk("fmt ", formatBody(3, 1, 22050, 32)) + chunk("data", data)),
            "its format 3 is not PCM"},
        {"ADPCM", riff(chunk("fmt ", formatBody(2, 1, 22050, 4, le(2, 2) + le(0, 2))) + chunk("data", data)),
            "its format 2 is not PCM"},
        {"data before fmt", riff(chunk("data", data) + pcm), "its data chunk comes before its fmt chunk"},
        {"no data", riff(pcm + list), "it has no data chunk"},
        {"no fmt", riff(list), "it has no fmt chunk"},
        {"a chunk longer than the file", riff(pcm + chunk("LIST", "tiny", 0xFFFFFF00u) + chunk("data", data)),
            "it has no data chunk"},
        {"short fmt", riff(chunk("fmt ", formatBody(1, 1, 22050, 16).substr(0, 14)) + chunk("data", data)),
            "its fmt chunk is too short (14 bytes)"},
        {"fmt cut short", riff(pcm.substr(0, 16)), "it ends inside its fmt chunk"},
        {"RIFX", riff(pcm + chunk("data", data)).replace(0, 4, "RIFX"), "it is not a RIFF WAVE file"},
        {"AVI", riff(pcm + chunk("data", data), "AVI "), "it is not a RIFF WAVE file"},
        {"24 bits", riff(chunk("fmt ", formatBody(1, 1, 22050, 24)) + chunk("data", data)),
            "its 24-bit 1-channel sound at 22050 Hz cannot be played"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log keeps growing over the cases, so its length before the load marks where this
        // case's own lines begin.
        std::string before = log();
        SoundBufferImpl* clip = load(c.file);
        std::string added = log().substr(before.size());
        if (!c.reason) {
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clipBytes(clip), data);
            EXPECT_EQ(clip->getFormat().nSamplesPerSec, 22050u);
            // Only a loadWaveFile warning is ruled out here; other lines may be logged during a
            // good load.
            EXPECT_EQ(added.find("Warning: loadWaveFile"), std::string::npos);
            clip->release();
            continue;
        }
        EXPECT_EQ(clip, nullptr);
        // Position 0 means the new text starts with the warning, so `reason` need only be the
        // beginning of the message. Together with the newline count below, this rules out a second
        // line before or after it.
        EXPECT_EQ(added.find(std::string("0 Warning: loadWaveFile: ") + c.reason), 0u) << added;
        EXPECT_EQ(count(added, "\n"), 1u) << "one line: " << added;
    }
}

// The comparison is on raw bytes, so 8-bit and 16-bit files go through the same check and extra
// chunks in a file must not leak into the clip.
TEST_F(WaveFileTest, RealFilesHoldWhatPythonReads)
{
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    // Python's wave module as the peer: the frames it reads are the clip, byte for byte.
    const char* readable[]
        = {"cpython/pluck-pcm16.wav", "cpython/pluck-pcm8.wav", "cpython/sndhdr.wav", "dxsdk/bounce.wav",
            "dxsdk/heli.wav", "dxsdk/footfall00.wav", "hound/pcmwaveformat-16bit-44100Hz-mono-extra.wav",
            "hound/pcmwaveformat-8bit-44100Hz-mono.wav", "hound/waveformatex-16bit-44100Hz-mono-extra.wav",
            "hound/waveformatex-16bit-44100Hz-stereo.wav", "hound/waveformatex-8bit-11025Hz-mono.wav"};
    for (const char* name : readable) {
        SCOPED_TRACE(name);
        std::filesystem::path path = testsupport::testData(std::string("wav/") + name);
        // The path goes in as sys.argv[1], in single quotes for the shell. Each round overwrites
        // frames.raw, so the exit status is asserted before the file is read; otherwise the
        // previous file's frames could be compared.
        ASSERT_EQ(testsupport::run("python3 -c \"import sys, wave; w = wave.open(sys.argv[1]); "
                                   "open('frames.raw', 'wb').write(w.readframes(w.getnframes()))\" '"
                      + path.string() + "'"),
            0);
        std::vector<uint8_t> frames = testsupport::readFile("frames.raw");
        std::ifstream in(path, std::ios::binary);
        SoundBufferImpl* clip = static_cast<SoundBufferImpl*>(loadWaveFile(&in, 0, 1));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clipBytes(clip), std::string(frames.begin(), frames.end()));
        clip->release();
    }
    // Sound the loader must not play: compressed, floating-point and 24- or 32-bit files.
    const char* refused[] = {"dxsdk/heli_adpcm.wav", "dxsdk/musicmono_xwma.wav",
        "hound/waveformatex-ieeefloat-44100Hz-mono.wav",
        "hound/waveformatextensible-ieeefloat-44100Hz-mono.wav",
        "hound/waveformatextensible-24bit-192kHz-mono.wav", "hound/nonstandard-01.wav",
        "cpython/pluck-pcm24-ext.wav"};
    for (const char* name : refused) {
        std::ifstream in(testsupport::testData(std::string("wav/") + name), std::ios::binary);
        EXPECT_EQ(loadWaveFile(&in, 0, 1), nullptr) << name;
    }
}

TEST_F(WaveFileTest, ExtensiblePcmAsFfmpegDecodesIt)
{
    if (!testsupport::haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    std::filesystem::path path = testsupport::testData("wav/hound/pop.wav");
    // The s16le output is bare samples with no header, so the whole of pop.raw can be compared
    // with the clip.
    ASSERT_EQ(
        testsupport::run("ffmpeg -v error -i '" + path.string() + "' -f s16le -acodec pcm_s16le pop.raw"), 0);
    std::vector<uint8_t> decoded = testsupport::readFile("pop.raw");
    // clipBytes gives an empty string when its lock fails, and an empty decode would match that.
    ASSERT_FALSE(decoded.empty());
    std::ifstream in(path, std::ios::binary);
    SoundBufferImpl* clip = static_cast<SoundBufferImpl*>(loadWaveFile(&in, 0, 1));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clipBytes(clip), std::string(decoded.begin(), decoded.end()));
    clip->release();
}

TEST_F(WaveFileTest, FormatsThatCannotPlayGiveNull)
{
    // The sizes passed to wave() below agree with each other and with the sound, 1036 being 36 +
    // 1000, so the format is what has to cause the refusal.
    struct Case {
        int channels;
        uint32_t rate;
        int bits;
    } cases[] = {{0, 44100, 16}, {2, 0, 16}, {2, 44100, 0}, {2, 44100, 24}, {7, 44100, 16},
        {2, 0xFFFFFFFF, 16}, {2, 400000, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(load(wave(1036, c.channels, c.rate, c.bits, 1000, std::string(1000, 'x'))), nullptr)
            << c.channels << " " << c.rate << " " << c.bits;
    EXPECT_EQ(load("RIFF\x10\0\0\0WAVE"), nullptr) << "shorter than a header";
    // A stream that has already failed yields no bytes on reading, and the loader has to answer
    // with null.
    std::istringstream failed;
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(loadWaveFile(&failed, 0, 1), nullptr);
    EXPECT_EQ(loadWaveFile("no-such-file.wav", 0, 1), nullptr);
}

TEST_F(WaveFileTest, SoxFileIsPlayedBitExact)
{
    if (!testsupport::haveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    ASSERT_EQ(
        testsupport::run("sox -n -r 44100 -b 16 -c 2 tone.wav synth 0.05 sine 440 sine 660 vol 0.5"), 0);
    std::vector<uint8_t> file = testsupport::readFile("tone.wav");
    // 0.05 s at 44100 Hz is 2205 frames of 4 bytes. The exact size also confirms that the sound
    // starts at byte 44, which the comparison below relies on.
    ASSERT_EQ(file.size(), 44u + 2205 * 4) << "sox writes the canonical header";
    SoundBufferImpl* clip = static_cast<SoundBufferImpl*>(loadWaveFile("tone.wav", 0, 1));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getBufferBytes(), 2205u * 4);
    clip->play(0);
    // Renders exactly as many frames as the clip holds, so the capture can be compared from its
    // first byte with no silence to skip.
    audio::renderFrames(2205);
    std::vector<uint8_t> out = audio::capture();
    EXPECT_TRUE(std::equal(out.begin(), out.end(), file.begin() + 44));
    clip->release();
}

// Walks the whole wav folder, where a refusal is as good as a clip. What does load must also
// survive being played, rendered briefly and released.
TEST_F(WaveFileTest, RealFilesNeverCrash)
{
    int loaded = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::testData("wav"))) {
        if (entry.path().extension() != ".wav")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        SoundBufferImpl* clip = static_cast<SoundBufferImpl*>(loadWaveFile(&in, 2, 2));
        if (!clip)
            continue;
        ++loaded;
        // 44 bytes is the least a header can take: 12 for RIFF and form, 24 for fmt, 8 for the
        // data chunk's header. A larger clip would hold bytes the file does not have.
        EXPECT_LE(clip->getBufferBytes() + 44, entry.file_size()) << entry.path();
        clip->play(1);
        audio::render(5);
        clip->release();
    }
    // Without this, a loader that refused everything would pass the loop above.
    EXPECT_GT(loaded, 5);
    // A plain fmt+data file: the header's data size is the clip.
    std::ifstream bounce(testsupport::testData("wav/dxsdk/bounce.wav"), std::ios::binary);
    SoundBufferImpl* clip = static_cast<SoundBufferImpl*>(loadWaveFile(&bounce, 0, 1));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getBufferBytes(), 33580u - 44);
    EXPECT_EQ(clip->getFormat().nSamplesPerSec, 22050u);
    clip->release();
}

TEST_F(WaveFileTest, LoadersByNameSayWhyTheyGiveNothing)
{
    MemoryArchive archive;
    archive.members["text.wav"] = "no sound in here";
    // A folder with a wave file's name has its own message, apart from that of a missing file.
    std::filesystem::create_directory("folder.wav");
    struct Case {
        const char* what;
        // The call is stored, not made, while the table is built, so that the loop can note the
        // log's length first. The lambdas that use `archive` hold it by reference.
        std::function<SoundBuffer*()> call;
        const char* line;
    } cases[] = {
        {"missing file", [] { return loadWaveFile("missing.wav", 0, 1); },
            "0 Warning: loadWaveFile \"missing.wav\": the file cannot be opened (No such file or directory)"},
        {"folder", [] { return loadWaveFile("folder.wav", 0, 1); },
            "0 Warning: loadWaveFile \"folder.wav\": the file cannot be opened (it is a folder)"},
        {"no member", [&] { return streamWaveFile(&archive, "missing.wav", 0); },
            "0 Warning: streamWaveFile \"missing.wav\": the resource stream has nothing of that name"},
        {"no archive", [] { return streamWaveFile(nullptr, "missing.wav", 0); },
            "0 Warning: streamWaveFile \"missing.wav\": there is no resource stream"},
        {"not a wave", [&] { return streamWaveFile(&archive, "text.wav", 0); },
            "0 Warning: streamWaveFile \"text.wav\": it is not a RIFF WAVE file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string before = log();
        EXPECT_EQ(c.call(), nullptr);
        // The whole of the added text is compared, so a second line or a missing newline fails
        // too.
        EXPECT_EQ(log().substr(before.size()), std::string(c.line) + "\n");
    }
    // text.wav was found and then refused, and a refusal must still hand the member back to its
    // archive.
    EXPECT_EQ(archive.closed, archive.opened);
    // This has to come last, since the cases above need a device to get as far as their own
    // reasons. No boom.wav is written in this test, yet the warning names the device: that is
    // checked before the file.
    device.reset();
    std::string before = log();
    EXPECT_EQ(loadWaveFile("boom.wav", 0, 1), nullptr);
    EXPECT_EQ(
        log().substr(before.size()), "0 Warning: loadWaveFile \"boom.wav\": there is no sound device\n");
}

// The member and the file share a name but hold 40 and 400 bytes, so the clip's size tells which
// of them was loaded.
TEST_F(WaveFileTest, ByNameTheDefaultArchiveComesFirst)
{
    testsupport::writeText("boom.wav", wave(36 + 400, 1, 44100, 16, 400, std::string(400, 'f')));
    auto* archive = new MemoryArchive;
    archive->members["boom.wav"] = wave(36 + 40, 1, 44100, 16, 40, std::string(40, 'a'));
    setDefaultResourceStream(archive);
    SoundBufferImpl* clip = static_cast<SoundBufferImpl*>(loadWaveFile("boom.wav", 0, 1));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getBufferBytes(), 40u) << "the member, not the file";
    // The member has been given back by the time the load returns, while the clip is still in use.
    EXPECT_EQ(archive->closed, 1);
    clip->release();
    // The archive stays the default but no longer has the name, so the same call must now fall
    // through to the file system.
    archive->members.clear();
    clip = static_cast<SoundBufferImpl*>(loadWaveFile("boom.wav", 0, 1));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getBufferBytes(), 400u) << "no member: the file";
    clip->release();
    // The default archive is shared state outside the fixture's own objects; left in place, it
    // would be asked first by later loads by name. `archive` must not be used after this.
    releaseDefaultResourceStream();
}

}  // namespace
