// The music stand-in on its own: the object runtime's per-thread rule and class table, the port
// list, the loader's check of Standard MIDI Files (crafted cases beside the test files), a port
// rendering a song into a DirectSound buffer with its start and end notifications, and the same
// song in every buffer layout.
#include "TestSupport.h"
#include "platform/com.h"
#include "platform/dmusic.h"
#include "platform/testing.h"
#include "platform/testing/Music.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace audio = platform::testing::audio;

// Widens each char by itself without decoding, so it suits ASCII text. The zero at the end is
// needed because callers hand the data on as a C string.
std::vector<WCHAR> wide(const std::string& text)
{
    std::vector<WCHAR> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

class DirectMusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::useVirtualMachine();
        // S_OK, not S_FALSE, shows that no earlier test left the runtime initialised on this
        // thread. TearDown gives back this one call.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    // The loader's answer for a file holding `bytes`.
    static HRESULT load(const std::string& bytes, IDirectMusicSegment** segment = nullptr)
    {
        testsupport::writeText("song.mid", bytes);
        IDirectMusicLoader* loader = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER,
                      IID_IDirectMusicLoader, reinterpret_cast<void**>(&loader)),
            S_OK);
        // The loader finds the file through its search directory plus the bare name in the
        // descriptor.
        std::vector<WCHAR> directory = wide(testsupport::scratchDir().string());
        loader->SetSearchDirectory(GUID_DirectMusicAllTypes, directory.data(), FALSE);
        DMUS_OBJECTDESC desc{};
        desc.dwSize = sizeof desc;
        // dwValidData says which fields of the descriptor are filled in, here the class and the
        // file name.
        desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
        desc.guidClass = CLSID_DirectMusicSegment;
        std::vector<WCHAR> name = wide("song.mid");
        // The copy includes the closing zero that wide() added.
        std::memcpy(desc.wszFileName, name.data(), name.size() * sizeof(WCHAR));
        IDirectMusicSegment* made = nullptr;
        HRESULT result = loader->GetObject(&desc, IID_IDirectMusicSegment, reinterpret_cast<void**>(&made));
        // The loader goes before the segment is used, so a segment has to stay usable without its
        // loader.
        loader->Release();
        // With `segment` given, the caller takes over the reference, or null if loading failed.
        // Otherwise the reference is released here, so cases that just want the result leak
        // nothing.
        if (segment)
            *segment = made;
        else if (made)
            made->Release();
        return result;
    }

    // The first `frames` frames a port renders of `song` into a new buffer of 22050 Hz `bits`,
    // `channels` PCM, as the buffer holds them.
    static std::vector<uint8_t> renderedInto(const std::string& song, int bits, int channels, DWORD frames);
};

// A Standard MIDI File: the header (format, track count) and the given track bodies.
std::string midi(int format, int tracks, const std::vector<std::string>& bodies, int division = 96)
{
    // MIDI files store numbers with the highest byte first, so the header length 6 becomes 00 00
    // 00 06.
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    std::string out = "MThd" + be32(6);
    // The track count is written as given and not taken from `bodies`, so a case can make a header
    // that disagrees with its tracks. `division` is the number of ticks in a quarter note.
    out += {char(0), char(format), char(tracks >> 8), char(tracks), char(division >> 8), char(division)};
    for (const std::string& body : bodies)
        out += "MTrk" + be32(static_cast<uint32_t>(body.size())) + body;
    return out;
}
// The length is passed explicitly because the bytes include zeros, where a plain C string would
// end. They are a delta time of 0 and the end-of-track meta event with an empty body.
const std::string endOfTrack("\x00\xFF\x2F\x00", 4);
// Key 0x3C goes down at tick 0 with velocity 0x40. After 0x60 = 96 ticks the same key comes with
// velocity 0, which ends the note; it has no status byte and reuses 0x90. At the default division
// of 96 that is one quarter note. It has to stay below endOfTrack, which must be built first.
const std::string note = std::string("\x00\x90\x3C\x40", 4) + std::string("\x60\x3C\x00", 3) + endOfTrack;

TEST_F(DirectMusicTest, ObjectsNeedTheRuntimeOnTheCallingThread)
{
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE) << "a second call on the thread";
    // S_FALSE also counts as a successful call and needs its own CoUninitialize; the fixture's
    // initialisation stays in force for the rest of the test.
    CoUninitialize();
    // Starts as S_OK so that the check below fails unless the thread has stored an error.
    HRESULT elsewhere = S_OK;
    // The new thread makes no CoInitializeEx call of its own. Joining it straight away makes sure
    // `elsewhere` is written before it is read.
    std::thread([&] {
        IDirectMusicLoader* loader = nullptr;
        elsewhere = CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER,
            IID_IDirectMusicLoader, reinterpret_cast<void**>(&loader));
    }).join();
    EXPECT_EQ(elsewhere, CO_E_NOTINITIALIZED);

    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicSegment, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(&object)),
        REGDB_E_CLASSNOTREG)
        << "segments come from the loader";
    // The class is known this time, but the loader does not offer the port interface, so the error
    // is about the interface.
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicPort,
                  reinterpret_cast<void**>(&object)),
        E_NOINTERFACE);
}

TEST_F(DirectMusicTest, NoSoundfontMeansNoPerformance)
{
    // Creation must fail when neither source gives a soundfont: the system list is emptied and the
    // variable names a missing file.
    platform::testing::music::setSystemSoundFonts({});
    setenv("TORVIK_SOUNDFONT", "missing.sf2", 1);
    IDirectMusicPerformance* performance = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
                  IID_IDirectMusicPerformance, reinterpret_cast<void**>(&performance)),
        REGDB_E_CLASSNOTREG);
    // The variable stays set while the system list comes back, so the success below can come from
    // the fallback alone. Both settings are restored by the end of the test, because they would
    // outlast it.
    platform::testing::music::useSystemSoundFonts();
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
                  IID_IDirectMusicPerformance, reinterpret_cast<void**>(&performance)),
        S_OK)
        << "a setting naming no file falls back to the system's soundfont";
    unsetenv("TORVIK_SOUNDFONT");
    performance->Release();
}

TEST_F(DirectMusicTest, OnePortRendersIntoDirectSound)
{
    IDirectMusicPerformance* performance = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
                  IID_IDirectMusicPerformance, reinterpret_cast<void**>(&performance)),
        S_OK);
    IDirectMusic* music = nullptr;
    // Init hands back the IDirectMusic object through which the ports are listed.
    ASSERT_EQ(performance->Init(&music, nullptr, nullptr), S_OK);
    DMUS_PORTCAPS caps{};
    caps.dwSize = 300;
    EXPECT_EQ(music->EnumPort(0, &caps), E_INVALIDARG) << "a record of the wrong size";
    caps.dwSize = sizeof caps;
    ASSERT_EQ(music->EnumPort(0, &caps), S_OK);
    // Both flags must be set, so the masked value is compared with the whole mask and not just
    // with zero.
    EXPECT_EQ(caps.dwFlags & (DMUS_PC_DLS | DMUS_PC_DIRECTSOUND), DMUS_PC_DLS | DMUS_PC_DIRECTSOUND);
    EXPECT_EQ(caps.dwClass, DMUS_PC_OUTPUTCLASS);
    EXPECT_NE(caps.wszDescription[0], 0);
    // S_FALSE marks the end of the list: index 0 is the single port and index 1 is already past
    // it.
    EXPECT_EQ(music->EnumPort(1, &caps), S_FALSE);
    music->Release();
    performance->CloseDown();
    performance->Release();
}

TEST_F(DirectMusicTest, TheLoaderChecksEveryEvent)
{
    // Running status leaves out a repeated status byte, so after 0x90 the bytes 10 3E 40 are a
    // delta time and a new note. An unknown chunk is skipped by its length and does not count as a
    // track. Delta times may take four bytes at most, so the five-byte one is refused. The sysex
    // claims 0x7F = 127 bytes with one present, the meta event 0x20 = 32 with four. The cut header
    // promises six bytes and has two.
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"one note", midi(0, 1, {note}), true},
        {"running status",
            midi(0, 1, {std::string("\x00\x90\x3C\x40\x10\x3E\x40\x10\x3C\x00", 10) + endOfTrack}), true},
        {"no end of track", midi(0, 1, {std::string("\x00\x90\x3C\x40", 4)}), true},
        {"unknown chunk skipped",
            midi(1, 1, {}) + "XTRA" + std::string("\0\0\0\2ab", 6) + "MTrk" + std::string("\0\0\0\4", 4)
                + endOfTrack,
            true},
        {"format 3", midi(3, 1, {note}), false},
        {"no track", midi(1, 0, {}), false},
        {"division 0", midi(0, 1, {note}, 0), false},
        {"fewer tracks than counted", midi(1, 2, {note}), false},
        {"five-byte length", midi(0, 1, {std::string("\x81\x81\x81\x81\x01\x90\x3C\x40", 8) + endOfTrack}),
            false},
        {"data byte first", midi(0, 1, {std::string("\x00\x3C\x40", 3) + endOfTrack}), false},
        {"status in data", midi(0, 1, {std::string("\x00\x90\x3C\x90", 4) + endOfTrack}), false},
        {"sysex past the chunk", midi(0, 1, {std::string("\x00\xF0\x7F\x01", 4)}), false},
        {"meta past the chunk", midi(0, 1, {std::string("\x00\xFF\x01\x20text", 8)}), false},
        {"event after the end", midi(0, 1, {endOfTrack + std::string("\x00\x90\x3C\x40", 4)}), false},
        {"timing clock", midi(0, 1, {std::string("\x00\xF8", 2) + endOfTrack}), false},
        {"header cut", std::string("MThd\0\0\0\6\0\0", 10), false},
    };
    // Each round writes song.mid again and loads it with a new loader, so no case depends on the
    // one before.
    for (const Case& c : cases)
        EXPECT_EQ(load(c.bytes), c.valid ? S_OK : DMUS_E_INVALIDFILE) << c.what;
    // 17 MiB of a letter is no MIDI file either, yet the answer is not DMUS_E_INVALIDFILE: the
    // size is judged before the content.
    EXPECT_EQ(load(std::string(17 << 20, 'x')), DMUS_E_LOADER_FORMATNOTSUPPORTED) << "too large for a song";
}

// One second of 22050 Hz `bits`, `channels` PCM in a DirectSound buffer, and a performance whose
// one port renders into it; `ready` once every step has succeeded.
struct PortRig {
    // ASSERT macros return from the function they stand in and need it to return void, which rules
    // out a constructor. The steps therefore sit in setUp, and a failed one leaves `ready` false.
    PortRig(int bits, int channels) { setUp(bits, channels); }
    // Has to cope with a rig whose setup stopped halfway, so each pointer is tested before use.
    // Playback stops and the port is removed before the performance closes down.
    ~PortRig()
    {
        if (performance) {
            performance->Stop(nullptr, nullptr, 0, 0);
            if (port)
                performance->RemovePort(port);
            performance->CloseDown();
        }
        // Users are released before what they use: the port first, then the performance, and the
        // buffer and the DirectSound object last.
        for (IUnknown* object : std::initializer_list<IUnknown*>{port, performance, music, buffer, sound})
            if (object)
                object->Release();
    }

    IDirectSound* sound = nullptr;
    IDirectSoundBuffer* buffer = nullptr;
    IDirectMusicPerformance* performance = nullptr;
    IDirectMusic* music = nullptr;
    IDirectMusicPort* port = nullptr;
    bool ready = false;

private:
    void setUp(int bits, int channels)
    {
        ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
        ASSERT_EQ(
            sound->SetCooperativeLevel(reinterpret_cast<HWND>(static_cast<uintptr_t>(1)), DSSCL_PRIORITY),
            DS_OK);
        // Bytes in one frame: 16 bits and two channels give 4, 8 bits and one channel give 1. The
        // byte rate and the buffer size both follow from it, so the buffer always holds one
        // second.
        WORD align = static_cast<WORD>(bits / 8 * channels);
        WAVEFORMATEX format{WAVE_FORMAT_PCM, static_cast<WORD>(channels), 22050, 22050u * align, align,
            static_cast<WORD>(bits), 0};
        DSBUFFERDESC desc{DSBUFFERDESC_SIZE, DSBCAPS_GETCURRENTPOSITION2, 22050u * align, 0, &format};
        ASSERT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
                      IID_IDirectMusicPerformance, reinterpret_cast<void**>(&performance)),
            S_OK);
        // Passing `sound` makes the performance share the DirectSound object that owns the buffer.
        ASSERT_EQ(performance->Init(&music, sound, nullptr), S_OK);
        DMUS_PORTCAPS caps{};
        caps.dwSize = sizeof caps;
        ASSERT_EQ(music->EnumPort(0, &caps), S_OK);
        // Apart from dwSize everything is zero, so no parameter is marked as valid and the port
        // takes its defaults.
        DMUS_PORTPARAMS params{};
        params.dwSize = sizeof params;
        ASSERT_EQ(music->CreatePort(caps.guidPort, &params, &port, nullptr), S_OK);
        ASSERT_EQ(performance->AddPort(port), S_OK);
        // Links the first block of 16 performance channels to the port's channel group 1; groups
        // are counted from 1.
        ASSERT_EQ(performance->AssignPChannelBlock(0, port, 1), S_OK);
        // Points the port's output at the rig's own buffer. The port is not active yet: the tests
        // call Activate after this.
        ASSERT_EQ(port->SetDirectSound(sound, buffer), S_OK);
        ready = true;
    }
};

TEST_F(DirectMusicTest, APortFillsItsBufferAndTheEndIsNotified)
{
    audio::setDevice(audio::Format{22050, 16, 2});
    PortRig rig(16, 2);
    ASSERT_TRUE(rig.ready);
    IDirectMusicPerformance* performance = rig.performance;
    // Segment notifications have to be asked for; the start and end messages below depend on this
    // call.
    ASSERT_EQ(performance->AddNotificationType(GUID_NOTIFICATION_SEGMENT), S_OK);

    IDirectMusicSegment* segment = nullptr;
    ASSERT_EQ(load(midi(0, 1, {note}), &segment), S_OK);
    // An auto-reset event: a successful wait clears it, so the second wait below can succeed only
    // if the end of the segment signals it again.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(rig.port->Activate(TRUE), S_OK);
    ASSERT_EQ(performance->SetNotificationHandle(event, 0), S_OK);
    IDirectMusicSegmentState* state = nullptr;
    ASSERT_EQ(performance->PlaySegment(segment, 0, 0, &state), S_OK);
    ASSERT_EQ(rig.buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

    // Takes one message off the queue and returns its option, or -1 when the queue is empty. The
    // option is copied first because the message must go back through FreePMsg.
    auto nextOption = [&]() -> long {
        DMUS_NOTIFICATION_PMSG* message = nullptr;
        if (performance->GetNotificationPMsg(&message) != S_OK)
            return -1;
        long option = message->dwNotificationOption;
        performance->FreePMsg(message);
        return option;
    };
    // A timeout of 0 does not wait: the start must already be signalled before any sound has been
    // rendered.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(nextOption(), long(DMUS_NOTIFICATION_SEGSTART));
    EXPECT_EQ(nextOption(), -1);

    // One quarter note at 120 beats a minute: the end comes after half a second.
    audio::clearCapture();
    // Render times are in milliseconds. The note ends at 500, so 400 is still before the end and
    // the further 200 go past it.
    audio::render(400);
    EXPECT_EQ(nextOption(), -1) << "not yet at the last tick";
    std::vector<int16_t> samples = audio::capturedSamples();
    // The threshold tells real sound from silence or faint noise.
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](int16_t s) { return std::abs(s) > 300; }));
    audio::render(200);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(nextOption(), long(DMUS_NOTIFICATION_SEGEND));

    performance->Stop(nullptr, nullptr, 0, 0);
    EXPECT_EQ(performance->RemovePort(rig.port), S_OK);
    rig.port->Release();
    // The test has removed and released the port itself; with null here the rig's destructor does
    // neither a second time.
    rig.port = nullptr;
    state->Release();
    segment->Release();
    CloseHandle(event);
}

std::vector<uint8_t> DirectMusicTest::renderedInto(
    const std::string& song, int bits, int channels, DWORD frames)
{
    std::vector<uint8_t> bytes;
    PortRig rig(bits, channels);
    IDirectMusicSegment* segment = nullptr;
    IDirectMusicSegmentState* state = nullptr;
    void *part1, *part2;
    DWORD bytes1, bytes2;
    // The chain stops at the first step that fails and `bytes` stays empty, which the callers
    // notice by its size. Render time is rounded up: 4410 frames are 200 ms, so 201 are rendered.
    if (rig.ready && load(song, &segment) == S_OK && rig.port->Activate(TRUE) == S_OK
        && rig.performance->PlaySegment(segment, 0, 0, &state) == S_OK
        && rig.buffer->Play(0, 0, DSBPLAY_LOOPING) == DS_OK && audio::render(frames * 1000 / 22050 + 1)
        && rig.buffer->Lock(0, frames * (bits / 8 * channels), &part1, &bytes1, &part2, &bytes2, 0)
            == DS_OK) {
        // The locked range starts at 0 and is shorter than the buffer, so it does not wrap and the
        // first part holds it all. The bytes are copied before Unlock, after which the pointers
        // are no longer valid.
        bytes.assign(static_cast<uint8_t*>(part1), static_cast<uint8_t*>(part1) + bytes1);
        rig.buffer->Unlock(part1, bytes1, part2, bytes2);
    }
    // Stops playback before the state and the segment are released; the rig itself is taken down
    // on return.
    if (rig.performance)
        rig.performance->Stop(nullptr, nullptr, 0, 0);
    if (state)
        state->Release();
    if (segment)
        segment->Release();
    return bytes;
}

TEST_F(DirectMusicTest, APortRendersTheSameSongIntoEveryBufferLayout)
{
    audio::setDevice(audio::Format{22050, 16, 2});
    // 4410 frames at 22050 Hz are 200 ms, well inside the half second the note lasts.
    constexpr DWORD frames = 4410;
    std::vector<uint8_t> stereo16 = renderedInto(midi(0, 1, {note}), 16, 2, frames);
    ASSERT_EQ(stereo16.size(), frames * 4);
    std::vector<int16_t> reference(frames * 2);
    std::memcpy(reference.data(), stereo16.data(), stereo16.size());
    // Without this check, silence in every layout would compare equal and the test would pass.
    ASSERT_TRUE(std::any_of(reference.begin(), reference.end(), [](int16_t s) { return std::abs(s) > 300; }));

    // Mono takes the mean of left and right; 8 bits the top byte, offset to unsigned.
    for (int bits : {16, 8})
        for (int channels : {2, 1}) {
            // This layout is the reference itself.
            if (bits == 16 && channels == 2)
                continue;
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(channels) + " channels");
            std::vector<uint8_t> got = renderedInto(midi(0, 1, {note}), bits, channels, frames);
            ASSERT_EQ(got.size(), frames * channels * bits / 8);
            for (DWORD i = 0; i < frames; ++i) {
                int left = reference[2 * i], right = reference[2 * i + 1];
                // The mean is rounded toward zero, so 301 and -304 give -1. With one channel the
                // second entry is not read.
                int samples[2] = {channels == 1 ? (left + right) / 2 : left, right};
                for (int c = 0; c < channels; ++c) {
                    // Byte position of the sample: frame 10, channel 1 is at byte 21 in 8-bit
                    // stereo, and frame 10 is at byte 20 in 16-bit mono.
                    size_t at = (i * channels + c) * bits / 8;
                    // 16-bit samples are stored low byte first, and the cast restores the sign.
                    // 8-bit samples are unsigned with silence at 128.
                    int value = bits == 16 ? static_cast<int16_t>(got[at] | got[at + 1] << 8) : got[at] - 128;
                    // The shift keeps the top byte and rounds down: 1000 becomes 3, stored as 131,
                    // and -1000 becomes -4, stored as 124.
                    ASSERT_EQ(value, bits == 16 ? samples[c] : samples[c] >> 8)
                        << "frame " << i << ", channel " << c;
                }
            }
        }
}

}  // namespace
