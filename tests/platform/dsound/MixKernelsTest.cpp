// The mixer's resampling loops at every kernel level: mono and stereo voices at many rates,
// looping and playing out, at several volumes, in the middle or panned hard to one side, mixed
// into stereo and mono output, against the same mix computed here frame by frame from its
// definition (linear interpolation with the top 24 bits of the 32.32 position's fraction, each
// channel weighted by its gain, voices summed in the order they were made, rounded and clipped
// once).
#include "KernelLevels.h"
#include "platform/dsound.h"
#include "platform/testing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace audio = platform::testing::audio;

namespace {

struct Source {
    std::vector<int16_t> samples;  // interleaved
    int rate;
    int channels;
    bool looping;
    LONG volume;  // hundredths of a decibel
    int side;  // 0: a plain buffer; -1, 1: a 3D buffer heard only on the left, on the right
};

// The gains of `source`'s two channels (mono source: left and right output) in `outChannels`.
void gainsOf(const Source& source, int outChannels, float gains[2])
{
    float amplitude
        = source.volume == 0 ? 1.0f : std::pow(10.0f, static_cast<float>(source.volume) / 2000.0f);
    gains[0] = outChannels == 2 && source.side == 1 ? 0.0f : amplitude;
    gains[1] = outChannels == 2 && source.side == -1 ? 0.0f : amplitude;
}

class Plain : public ::testing::Test { };
using MixKernels = testsupport::AtEachKernelLevel<Plain>;

// The output of `sources` mixed at full volume into `frames` frames of `outChannels` at 44.1 kHz.
std::vector<int16_t> expectedMix(const std::vector<Source>& sources, size_t frames, int outChannels)
{
    std::vector<float> acc(frames * outChannels, 0.0f);
    for (const Source& source : sources) {
        const uint32_t length = static_cast<uint32_t>(source.samples.size() / source.channels);
        const uint64_t step = (static_cast<uint64_t>(source.rate) << 32) / 44100;
        float gains[2];
        gainsOf(source, outChannels, gains);
        uint64_t position = 0;
        for (size_t i = 0; i < frames; ++i) {
            uint32_t index = static_cast<uint32_t>(position >> 32);
            if (index >= length)
                break;  // played out
            uint32_t next = index + 1 < length ? index + 1 : (source.looping ? 0 : index);
            float w = static_cast<float>(static_cast<uint32_t>(position) >> 8) * (1.0f / 16777216.0f);
            float value[2];
            for (int c = 0; c < source.channels; ++c) {
                float a = source.samples[index * source.channels + c];
                float b = source.samples[next * source.channels + c];
                value[c] = a + (b - a) * w;
            }
            if (outChannels == 2) {
                acc[2 * i] += value[0] * gains[0];
                acc[2 * i + 1] += (source.channels == 2 ? value[1] : value[0]) * gains[1];
            } else {
                acc[i] += source.channels == 2 ? (value[0] * gains[0] + value[1] * gains[1]) * 0.5f
                                               : value[0] * gains[0];
            }
            position += step;
            if (source.looping && (position >> 32) >= length)
                position %= static_cast<uint64_t>(length) << 32;
        }
    }
    std::vector<int16_t> out(acc.size());
    for (size_t i = 0; i < acc.size(); ++i) {
        float v = std::clamp(acc[i], -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(static_cast<int>(v + 32768.5f) - 32768);
    }
    return out;
}

TEST_P(MixKernels, EveryLevelMixesAsTheDefinitionSays)
{
    std::mt19937 random(11);
    for (int outChannels : {2, 1}) {
        SCOPED_TRACE(outChannels == 2 ? "stereo output" : "mono output");
        audio::setDevice(audio::Format{44100, 16, outChannels});
        IDirectSound* ds = nullptr;
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
        ASSERT_EQ(ds->SetCooperativeLevel(reinterpret_cast<HWND>(static_cast<uintptr_t>(1)), DSSCL_PRIORITY),
            DS_OK);
        std::vector<Source> sources;
        std::vector<IDirectSoundBuffer*> buffers;
        const int rates[] = {8000, 11025, 22050, 32000, 44100, 48000, 17777};
        const LONG volumes[] = {0, -600, -1500, -40};
        const int sides[] = {0, 1, -1, 0, -1};
        for (int v = 0; v < 12; ++v) {
            Source source;
            source.rate = rates[v % 7];
            source.channels = v % 3 == 2 ? 2 : 1;
            source.looping = v % 2 == 0;
            source.volume = volumes[v % 4];
            source.side = sides[v % 5];
            source.samples.resize(static_cast<size_t>(37 + 113 * v) * source.channels);
            std::uniform_int_distribution<int> pick(-3000, 3000);
            for (int16_t& s : source.samples)
                s = static_cast<int16_t>(pick(random));
            WAVEFORMATEX f{WAVE_FORMAT_PCM, static_cast<WORD>(source.channels),
                static_cast<DWORD>(source.rate), static_cast<DWORD>(source.rate * 2 * source.channels),
                static_cast<WORD>(2 * source.channels), 16, 0};
            DWORD bytes = static_cast<DWORD>(source.samples.size() * 2);
            DWORD flags
                = DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2 | (source.side ? DSBCAPS_CTRL3D : 0);
            DSBUFFERDESC d{DSBUFFERDESC_SIZE, flags, bytes, 0, &f};
            IDirectSoundBuffer* b = nullptr;
            ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
            ASSERT_EQ(b->SetVolume(source.volume), DS_OK);
            if (source.side) {
                // Half a unit to one side of the head, inside the minimum distance: full gain on
                // that side, none on the other.
                IDirectSound3DBuffer* b3d = nullptr;
                ASSERT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3d)), S_OK);
                ASSERT_EQ(b3d->SetMode(DS3DMODE_HEADRELATIVE, DS3D_IMMEDIATE), DS_OK);
                ASSERT_EQ(
                    b3d->SetPosition(0.5f * static_cast<float>(source.side), 0, 0, DS3D_IMMEDIATE), DS_OK);
                b3d->Release();
            }
            void *p1, *p2;
            DWORD n1, n2;
            ASSERT_EQ(b->Lock(0, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
            std::memcpy(p1, source.samples.data(), bytes);
            ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
            buffers.push_back(b);
            sources.push_back(std::move(source));
        }
        for (IDirectSoundBuffer* b : buffers)
            b->Play(0, 0, 0), b->Stop();  // every voice starts from 0 together below
        for (size_t v = 0; v < buffers.size(); ++v)
            ASSERT_EQ(buffers[v]->Play(0, 0, sources[v].looping ? DSBPLAY_LOOPING : 0), DS_OK);
        audio::clearCapture();
        ASSERT_TRUE(audio::renderFrames(3001));
        std::vector<int16_t> expected = expectedMix(sources, 3001, outChannels);
        std::vector<int16_t> got = audio::capturedSamples();
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "sample " << i;
        for (IDirectSoundBuffer* b : buffers)
            b->Release();
        ds->Release();
    }
}

TORVIK_AT_EACH_KERNEL_LEVEL(MixKernels);

}  // namespace
