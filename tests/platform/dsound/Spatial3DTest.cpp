// The stand-in's 3D model through the mixer's output: deferred settings wait for the commit,
// inverse distance from the minimum distance, nothing further past the maximum (silence there
// with DSBCAPS_MUTE3DATMAXDISTANCE), the cone's outside volume, left/right balance, the mode.
#include "platform/dsound.h"
#include "platform/testing.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace audio = platform::testing::audio;

namespace {

constexpr int16_t level = 10000;

class Spatial3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        audio::setDevice(audio::Format{44100, 16, 2});
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
        ds->SetCooperativeLevel(reinterpret_cast<HWND>(static_cast<uintptr_t>(1)), DSSCL_PRIORITY);
        DSBUFFERDESC p{
            DSBUFFERDESC_SIZE, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 0, 0, nullptr};
        ASSERT_EQ(ds->CreateSoundBuffer(&p, &primary, nullptr), DS_OK);
        ASSERT_EQ(
            primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), DS_OK);
    }
    void TearDown() override
    {
        for (IUnknown* u : made)
            u->Release();
        listener->Release();
        primary->Release();
        ds->Release();
    }

    // A looping mono buffer of a constant level, 3D, playing.
    IDirectSound3DBuffer* source(DWORD extraFlags = 0)
    {
        WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
        DSBUFFERDESC d{DSBUFFERDESC_SIZE, DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME | extraFlags, 400, 0, &f};
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        void *p1, *p2;
        DWORD n1, n2;
        b->Lock(0, 400, &p1, &n1, &p2, &n2, 0);
        std::vector<int16_t> samples(200, level);
        std::memcpy(p1, samples.data(), 400);
        b->Unlock(p1, n1, p2, n2);
        b->Play(0, 0, DSBPLAY_LOOPING);
        IDirectSound3DBuffer* b3d = nullptr;
        EXPECT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3d)), DS_OK);
        made.push_back(b);
        made.push_back(b3d);
        return b3d;
    }

    // Left and right output of one rendered frame.
    std::pair<int, int> heard()
    {
        audio::clearCapture();
        audio::renderFrames(1);
        std::vector<int16_t> out = audio::capturedSamples();
        return {out[0], out[1]};
    }

    IDirectSound* ds = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    IDirectSound3DListener* listener = nullptr;
    std::vector<IUnknown*> made;
};

TEST_F(Spatial3DTest, AtTheListenerA3DBufferSoundsLikeAPlainOne)
{
    source();
    EXPECT_EQ(heard(), std::make_pair(int(level), int(level)));
}

TEST_F(Spatial3DTest, DeferredSettingsWaitForTheCommit)
{
    IDirectSound3DBuffer* b = source();
    b->SetMinDistance(1, DS3D_IMMEDIATE);
    ASSERT_EQ(b->SetPosition(0, 0, 4, DS3D_DEFERRED), DS_OK);
    EXPECT_EQ(heard().first, level) << "not applied before the commit";
    EXPECT_EQ(audio::applied3D(b).position[2], 0.0f);
    ASSERT_EQ(listener->CommitDeferredSettings(), DS_OK);
    EXPECT_NEAR(heard().first, level / 4.0, 1.0);
    EXPECT_EQ(audio::applied3D(b).position[2], 4.0f);
    // The listener's own settings wait too.
    listener->SetPosition(0, 0, 2, DS3D_DEFERRED);
    EXPECT_NEAR(heard().first, level / 4.0, 1.0);
    listener->CommitDeferredSettings();
    EXPECT_NEAR(heard().first, level / 2.0, 1.0);
}

TEST_F(Spatial3DTest, DistanceModel)
{
    struct Case {
        float distance;
        bool mute;
        double factor;
    } cases[] = {
        {0.5f, false, 1.0},  // inside the minimum distance: full
        {10.0f, false, 1.0},  // at the minimum
        {20.0f, false, 0.5},  // inverse distance
        {80.0f, false, 0.125},  // at the maximum
        {400.0f, false, 0.125},  // past it: no further attenuation
        {79.0f, true, 10.0 / 79.0}, {400.0f, true, 0.0},  // past it and muted there
    };
    for (const Case& c : cases) {
        IDirectSound3DBuffer* b = source(c.mute ? DSBCAPS_MUTE3DATMAXDISTANCE : 0);
        b->SetMinDistance(10, DS3D_IMMEDIATE);
        b->SetMaxDistance(80, DS3D_IMMEDIATE);
        b->SetPosition(0, 0, c.distance, DS3D_IMMEDIATE);
        auto [left, right] = heard();
        EXPECT_NEAR(left, level * c.factor, 1.0) << c.distance << (c.mute ? " muted" : "");
        EXPECT_EQ(left, right);
        IDirectSound3DBuffer* off = b;
        off->SetMode(DS3DMODE_DISABLE, DS3D_IMMEDIATE);
        EXPECT_EQ(heard(), std::make_pair(int(level), int(level))) << "disabled: placed at full";
        off->SetMode(DS3DMODE_NORMAL, DS3D_IMMEDIATE);
        // Silence this one before the next case.
        IDirectSoundBuffer* plain = nullptr;
        b->QueryInterface(IID_IDirectSoundBuffer, reinterpret_cast<void**>(&plain));
        plain->Stop();
        plain->Release();
    }
}

TEST_F(Spatial3DTest, BalanceFollowsTheListenersHead)
{
    IDirectSound3DBuffer* b = source();
    b->SetPosition(5, 0, 0, DS3D_IMMEDIATE);  // to the right of a listener looking along +z
    auto [left, right] = heard();
    EXPECT_EQ(right, level / 5) << "at 5 with minimum distance 1";
    EXPECT_EQ(left, 0);
    b->SetPosition(-5, 0, 5, DS3D_IMMEDIATE);  // ahead on the left
    std::tie(left, right) = heard();
    EXPECT_NEAR(left, level / std::sqrt(50.0), 1.0);
    EXPECT_LT(right, left);
    EXPECT_GT(right, 0);
    // Turned round (looking along -z), the same source is on the right.
    listener->SetOrientation(0, 0, -1, 0, 1, 0, DS3D_IMMEDIATE);
    std::tie(left, right) = heard();
    EXPECT_GT(left, 0);
    EXPECT_NEAR(right, level / std::sqrt(50.0), 1.0);
}

TEST_F(Spatial3DTest, ConeOutsideVolume)
{
    IDirectSound3DBuffer* b = source();
    b->SetPosition(0, 0, 1, DS3D_IMMEDIATE);
    b->SetConeAngles(60, 120, DS3D_IMMEDIATE);
    b->SetConeOutsideVolume(-2000, DS3D_IMMEDIATE);
    b->SetConeOrientation(0, 0, -1, DS3D_IMMEDIATE);  // facing the listener
    EXPECT_EQ(heard().first, level);
    b->SetConeOrientation(0, 0, 1, DS3D_IMMEDIATE);  // facing away
    EXPECT_NEAR(heard().first, level * 0.1, 1.0);
    EXPECT_EQ(b->SetConeAngles(200, 100, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetMinDistance(0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetMode(7, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPosition(NAN, 0, 0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
}

}  // namespace
