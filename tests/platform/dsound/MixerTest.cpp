// The sound stand-in on the virtual machine: the mixer's output checked sample by sample
// (bit-exact at full volume, volume, resampling, 8-bit, clipping), cursors, locks, duplicates,
// lost buffers, the primary's format and the absence of a device.
#include "platform/dsound.h"
#include "platform/testing.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace audio = platform::testing::audio;

namespace {

// Plays buffers through the DirectSound interface and compares what the mixer renders with samples
// worked out beforehand. Most tests share a fixture that opens a 44.1 kHz, 16-bit stereo device
// and owns the buffers. A test fills a buffer through Lock and Unlock, starts it, moves time on by
// rendering frames or milliseconds, then reads the capture. The capture grows from one render call
// to the next until it is cleared, so a test with several phases either clears it or indexes past
// the earlier output. The last test sets up its own device, because it also needs one to be
// absent.
HWND anyWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(1)); }

WAVEFORMATEX pcm(int rate, int bits, int channels)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    // Bytes per frame, set before the byte rate that is computed from it: 16 bits in stereo give
    // 16 * 2 / 8 = 4, and 44100 * 4 = 176400 bytes a second.
    f.nBlockAlign = static_cast<WORD>(bits * channels / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.wBitsPerSample = static_cast<WORD>(bits);
    return f;
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        audio::setDevice(audio::Format{44100, 16, 2});
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
        ASSERT_EQ(ds->SetCooperativeLevel(anyWindow(), DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override
    {
        // Each pointer in the list stands for one reference that the fixture gives back, so a test
        // must not release a buffer it has added. The buffers go before the object that made them,
        // and the count afterwards exposes a leaked reference.
        for (IDirectSoundBuffer* b : made)
            b->Release();
        ds->Release();
        EXPECT_EQ(audio::liveBuffers(), 0);
    }

    // Creation is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value. After a failure the caller gets null, and null is kept out of the list so that
    // TearDown does not call through it.
    IDirectSoundBuffer* buffer(
        int rate, int bits, int channels, DWORD bytes, DWORD flags = DSBCAPS_CTRLVOLUME)
    {
        WAVEFORMATEX f = pcm(rate, bits, channels);
        DSBUFFERDESC d{DSBUFFERDESC_SIZE, flags | DSBCAPS_GETCURRENTPOSITION2, bytes, 0, &f};
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        if (b)
            made.push_back(b);
        return b;
    }

    // A lock from offset 0 of no more than the buffer's size does not wrap, so the first region
    // must hold everything and one copy is enough. A failed ASSERT here leaves only this helper;
    // the calling test runs on.
    static void fill(IDirectSoundBuffer* b, const void* data, DWORD bytes)
    {
        void *p1, *p2;
        DWORD n1, n2;
        ASSERT_EQ(b->Lock(0, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
        ASSERT_EQ(n1, bytes);
        std::memcpy(p1, data, bytes);
        ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    }

    IDirectSound* ds = nullptr;
    std::vector<IDirectSoundBuffer*> made;
};

// The count is in samples, not frames, so stereo callers double it. The generator is seeded afresh
// with the same number on each call, so a failing sample index can be reproduced.
std::vector<int16_t> noise(size_t count, int amplitude = 30000)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(-amplitude, amplitude);
    std::vector<int16_t> samples(count);
    for (int16_t& s : samples)
        s = static_cast<int16_t>(pick(random));
    return samples;
}

TEST_F(MixerTest, OneClipAtFullVolumeIsBitExactThenSilent)
{
    std::vector<int16_t> in = noise(4410 * 2);
    IDirectSoundBuffer* b = buffer(44100, 16, 2, static_cast<DWORD>(in.size() * 2));
    fill(b, in.data(), static_cast<DWORD>(in.size() * 2));
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    // 100 frames more than the clip holds, so the capture also shows what follows its end: 4510
    // frames, or 9020 samples, of which the last 200 must be zero.
    ASSERT_TRUE(audio::renderFrames(4410 + 100));
    std::vector<int16_t> out = audio::capturedSamples();
    ASSERT_EQ(out.size(), (4410u + 100u) * 2);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    for (size_t i = in.size(); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
    // Starting from 1 makes sure that the zeros expected below were written by the calls.
    DWORD status = 1, playCursor = 1, writeCursor = 1;
    b->GetStatus(&status);
    b->GetCurrentPosition(&playCursor, &writeCursor);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(playCursor, 0u) << "a buffer that played out rewinds";
}

// The factor is 10^(volume / 2000): -600 gives 10^-0.3 = 0.501187 and -2000 gives 0.1. At -10000
// the formula leaves 0.00001, under a third of a step even for a sample of 30000, so the table
// expects silence.
TEST_F(MixerTest, VolumeIsHundredthsOfDecibel)
{
    std::vector<int16_t> in = noise(2000 * 2);
    IDirectSoundBuffer* b = buffer(44100, 16, 2, static_cast<DWORD>(in.size() * 2));
    fill(b, in.data(), static_cast<DWORD>(in.size() * 2));
    struct Case {
        LONG volume;
        double factor;
    } cases[] = {{-600, 0.501187}, {-2000, 0.1}, {-10000, 0.0}};
    for (const Case& c : cases) {
        // Clearing the capture and rewinding the buffer line up out[0] with in[0] again for each
        // volume.
        audio::clearCapture();
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
        ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
        audio::renderFrames(2000);
        std::vector<int16_t> out = audio::capturedSamples();
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(out[i], in[i] * c.factor, 1.0) << "volume " << c.volume << " sample " << i;
    }
    // Still the volume of the last case. It is read before the two calls below, which lie just
    // outside the accepted range of -10000 to 0.
    LONG volume = 0;
    EXPECT_EQ(b->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -10000);
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, ResamplesWithLinearInterpolation)
{
    // 22050 Hz mono into 44100 Hz stereo: every second output frame is a source sample, the
    // others lie half way, and a mono buffer sounds on both channels.
    std::vector<int16_t> in = noise(1000);
    IDirectSoundBuffer* b = buffer(22050, 16, 1, static_cast<DWORD>(in.size() * 2));
    fill(b, in.data(), static_cast<DWORD>(in.size() * 2));
    b->Play(0, 0, DSBPLAY_LOOPING);
    // Each output frame advances half a source sample, so 1998 frames stop exactly on source
    // sample 999, the last one. The loop below therefore checks pairs 0 to 998, and the wrap is
    // left for the second render.
    audio::renderFrames(1998);
    std::vector<int16_t> out = audio::capturedSamples();
    for (size_t i = 0; i + 1 < in.size(); ++i) {
        // One source sample spans two stereo output frames, that is four values: 4i and 4i + 1 are
        // left and right on the sample itself, 4i + 2 is the left of the half-way frame. An odd
        // sum ends in .5 there, hence the tolerance of half a step.
        ASSERT_EQ(out[4 * i], in[i]);
        ASSERT_EQ(out[4 * i + 1], in[i]);
        ASSERT_NEAR(out[4 * i + 2], (in[i] + in[i + 1]) / 2.0, 0.5 + 1e-9);
    }
    // Looping: the last frame leans towards the first.
    audio::clearCapture();
    // Goes on from source sample 999 without a rewind: the frames fall on in[999], half way from
    // in[999] to in[0], then on in[0].
    audio::renderFrames(4);
    out = audio::capturedSamples();
    EXPECT_EQ(out[0], in[999]);
    EXPECT_NEAR(out[2], (in[999] + in[0]) / 2.0, 0.5 + 1e-9);
    EXPECT_EQ(out[4], in[0]);
}

TEST_F(MixerTest, EightBitAndClipping)
{
    // Unsigned 8-bit samples have their silence at 128: 0 becomes -128 * 256 = -32768, 192 becomes
    // 16384, and 255 reaches only 32512.
    std::vector<uint8_t> in = {0, 64, 128, 192, 255, 128};
    IDirectSoundBuffer* b = buffer(44100, 8, 1, static_cast<DWORD>(in.size()));
    fill(b, in.data(), static_cast<DWORD>(in.size()));
    b->Play(0, 0, 0);
    audio::renderFrames(static_cast<uint32_t>(in.size()));
    std::vector<int16_t> out = audio::capturedSamples();
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(out[2 * i], (in[i] - 128) * 256) << i;

    // Two loud buffers together clip at the 16-bit limits instead of wrapping.
    std::vector<int16_t> loud = {30000, -30000, 30000, -30000};
    IDirectSoundBuffer* x = buffer(44100, 16, 2, 8);
    IDirectSoundBuffer* y = buffer(44100, 16, 2, 8);
    fill(x, loud.data(), 8);
    fill(y, loud.data(), 8);
    audio::clearCapture();
    x->Play(0, 0, 0);
    y->Play(0, 0, 0);
    audio::renderFrames(2);
    out = audio::capturedSamples();
    // The sums are 60000 and -60000, each held at its nearest limit.
    EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 32767, -32768}));
}

TEST_F(MixerTest, CursorsLocksAndLooping)
{
    const DWORD bytes = 44100 * 4;  // one second
    IDirectSoundBuffer* b = buffer(44100, 16, 2, bytes);
    DWORD playCursor = 0, writeCursor = 0;
    b->GetCurrentPosition(&playCursor, &writeCursor);
    EXPECT_EQ(playCursor, 0u);
    EXPECT_EQ(writeCursor, 0u) << "a stopped buffer has both cursors together";

    b->Play(0, 0, DSBPLAY_LOOPING);
    // 250 ms at 44100 Hz are 11025 frames of 4 bytes. The later 1000 ms are exactly one buffer
    // length, so the play cursor must come back to the same byte.
    audio::render(250);
    b->GetCurrentPosition(&playCursor, &writeCursor);
    EXPECT_EQ(playCursor, 11025u * 4);
    EXPECT_EQ(writeCursor, (11025u + 441u) * 4) << "the write cursor runs 10 ms ahead";
    audio::render(1000);
    b->GetCurrentPosition(&playCursor, nullptr);
    EXPECT_EQ(playCursor, 11025u * 4) << "a looping buffer wraps exactly";

    void *p1, *p2;
    DWORD n1, n2;
    // Starts 400 bytes before the end and asks for 1000, so the remaining 600 come as a second
    // region at the buffer's start.
    ASSERT_EQ(b->Lock(bytes - 400, 1000, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 400u);
    EXPECT_EQ(n2, 600u);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    // With this flag the requested size of 0 is ignored and the whole buffer is locked.
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, bytes);
    EXPECT_EQ(n2, 0u);
    b->Unlock(p1, n1, p2, n2);
    // Valid offsets end at bytes - 1, so an offset equal to the size is refused for the lock and
    // for the cursor alike.
    EXPECT_EQ(b->Lock(bytes, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, bytes + 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetCurrentPosition(bytes), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, DuplicatesShareMemoryWithTheirOwnCursorAndVolume)
{
    std::vector<int16_t> in = noise(200);
    IDirectSoundBuffer* original = buffer(44100, 16, 2, 400);
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(original, &copy), DS_OK);
    made.push_back(copy);
    // Filled through the original after the copy was made, so the copy can only play this data if
    // both use the same memory.
    fill(original, in.data(), 400);
    copy->SetVolume(-10000);
    original->Play(0, 0, 0);
    audio::renderFrames(50);
    copy->SetVolume(0);
    original->Stop();
    copy->Play(0, 0, 0);
    audio::renderFrames(100);
    // The capture was not cleared between the two phases: the original's 50 frames take samples 0
    // to 99, and the copy's 100 frames follow from sample 100.
    std::vector<int16_t> out = audio::capturedSamples();
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(out[i], in[i]) << "the original from its start";
    for (size_t i = 0; i < 200; ++i)
        ASSERT_EQ(out[100 + i], in[i]) << "the copy from its own start, on the same memory";
    EXPECT_EQ(audio::liveBuffers(), 2);
}

TEST_F(MixerTest, LostBuffersAnswerBufferLostUntilRestored)
{
    IDirectSoundBuffer* b = buffer(44100, 16, 2, 400);
    b->Play(0, 0, DSBPLAY_LOOPING);
    audio::loseBuffers();
    void *p1, *p2;
    DWORD n1, n2, status = 0;
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
    b->GetStatus(&status);
    // An exact comparison: the playing and looping bits must be gone, although the buffer was
    // looping when it was lost.
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(b->Restore(), DS_OK);
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
}

TEST_F(MixerTest, PrimaryFormatVolumeAndCaps)
{
    DSBUFFERDESC d{
        DSBUFFERDESC_SIZE, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 0, 0, nullptr};
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
    made.push_back(primary);
    // Asking for the primary again yields the same object with one more reference. That one is
    // released here, while the fixture's list keeps the first.
    IDirectSoundBuffer* again = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &again, nullptr), DS_OK);
    EXPECT_EQ(again, primary);
    again->Release();

    WAVEFORMATEX f = pcm(22050, 8, 1);
    ASSERT_EQ(primary->SetFormat(&f), DS_OK);
    audio::Format captured = audio::captureFormat();
    EXPECT_EQ(captured.rate, 22050);
    EXPECT_EQ(captured.bits, 8);
    EXPECT_EQ(captured.channels, 1);

    // Two stereo frames at the primary's new rate, so nothing is resampled. Both channels are
    // equal, so the mix to mono keeps 1000 and -1000; the primary's volume makes that about 501,
    // and 501 / 256 rounds to 2 around the 8-bit centre of 128.
    std::vector<int16_t> in = {1000, 1000, -1000, -1000};
    IDirectSoundBuffer* b = buffer(22050, 16, 2, 8);
    fill(b, in.data(), 8);
    primary->SetVolume(-600);
    b->Play(0, 0, 0);
    audio::renderFrames(2);
    std::vector<uint8_t> out = audio::capture();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], 128 + 2) << "1000 at -6 dB is about 501, 2 in 8 bits";
    EXPECT_EQ(out[1], 128 - 2);

    DSCAPS caps{};
    EXPECT_EQ(ds->GetCaps(&caps), DSERR_INVALIDPARAM) << "the size field must say 96";
    caps.dwSize = 96;
    EXPECT_EQ(ds->GetCaps(&caps), DS_OK);
    EXPECT_TRUE(caps.dwFlags & DSCAPS_EMULDRIVER);
    EXPECT_EQ(caps.dwMaxSecondarySampleRate, DSBFREQUENCY_MAX);
}

TEST_F(MixerTest, RefusesWhatItCannotMake)
{
    WAVEFORMATEX f = pcm(44100, 24, 2);
    DSBUFFERDESC d{DSBUFFERDESC_SIZE, 0, 4000, 0, &f};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_BADFORMAT);
    // The description points at f, so assigning to f changes the format of the next attempt. Each
    // attempt has a single fault, which ties the error code to it.
    f = pcm(44100, 16, 2);
    d.dwBufferBytes = 0;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
    d.dwBufferBytes = 4000;
    d.dwFlags = DSBCAPS_LOCHARDWARE;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_CONTROLUNAVAIL);
    d.dwFlags = 0;
    // Made without the fixture's helper, which would add volume control by default, and so
    // released by hand at the end.
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    EXPECT_EQ(b->SetVolume(-100), DSERR_CONTROLUNAVAIL) << "made without volume control";
    IDirectSound3DBuffer* b3d = nullptr;
    EXPECT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3d)), E_NOINTERFACE);
    b->Release();
}

TEST(MixerDevice, NoDeviceMeansDirectSoundCreateFails)
{
    audio::setDevice(audio::Format{}, false);
    // A non-null start value, never dereferenced, shows that the failed call itself clears the
    // pointer.
    IDirectSound* ds = reinterpret_cast<IDirectSound*>(1);
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
    // Puts a device back, both for the checks below and for tests that run later in the same
    // process.
    audio::setDevice(audio::Format{});
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
    ds->Release();
    EXPECT_FALSE(audio::render(10)) << "the device closed with its last DirectSound object";
}

}  // namespace
