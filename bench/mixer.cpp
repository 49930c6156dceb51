// The mixer against OpenAL Soft, the peer a user would pick for 3D sound: the same looping mono
// 16-bit 22050 Hz sources at the same 3D positions, mixed offline into 44.1 kHz stereo (ours
// through the virtual machine's render, OpenAL Soft through its loopback device with linear
// resampling, HRTF, its output limiter and its dithering off, so that both sides do the same
// work). Rounds of 100 ms blocks alternate between the two sides.
#include "platform/dsound.h"
#include "platform/testing.h"

#include "SideBySide.h"
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace audio = platform::testing::audio;

namespace {

// Each source plays at half the device's rate, so both mixers have to resample every source up by
// two.
constexpr int sourceRate = 22050;
constexpr int outputRate = 44100;
// 4410 frames at 44100 Hz are 0.1 s, so a one-second tone wraps round after ten blocks.
constexpr int blockFrames = 4410;  // 100 ms per render call

struct Position {
    float x, y, z;
};

// The seed is fixed, so the two mixers, which call this separately, place source i at the same
// point. The 32 positions of the small run are also the first 32 of the large one.
std::vector<Position> positions(int count)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<float> pick(-40.0f, 40.0f);
    std::vector<Position> out(count);
    for (Position& p : out)
        p = {pick(random), pick(random), pick(random)};
    return out;
}

// The pitch rises with the index so that no two sources carry the same signal: index 0 advances
// 0.02 radians a sample, about 70 Hz, and index 127 advances 2.56, about 8984 Hz, still under the
// 11025 Hz limit of the source rate.
std::vector<int16_t> tone(int index)
{
    std::vector<int16_t> samples(sourceRate);  // one second
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(8000 * std::sin(0.02 * (index + 1) * static_cast<double>(i)));
    return samples;
}

// Our mixer with `count` sources; render() mixes one block.
class OurMixer {
public:
    OurMixer(int count, bool use3D)
    {
        audio::setDevice(audio::Format{outputRate, 16, 2});
        DirectSoundCreate(nullptr, &ds, nullptr);
        // No window exists here; the handle is just a non-null number.
        ds->SetCooperativeLevel(reinterpret_cast<HWND>(static_cast<uintptr_t>(1)), DSSCL_PRIORITY);
        // A primary buffer is described with size 0 and no format. The 3D flag is what lets it
        // hand out the listener interface below.
        DSBUFFERDESC p{
            DSBUFFERDESC_SIZE, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 0, 0, nullptr};
        ds->CreateSoundBuffer(&p, &primary, nullptr);
        primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener));
        WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, sourceRate, sourceRate * 2, 2, 16, 0};
        std::vector<Position> where = positions(count);
        for (int i = 0; i < count; ++i) {
            std::vector<int16_t> samples = tone(i);
            // Without use3D the buffer gets no 3D control at all, so the flat runs measure plain
            // mixing.
            DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2 | (use3D ? DSBCAPS_CTRL3D : 0);
            DSBUFFERDESC d{DSBUFFERDESC_SIZE, flags, static_cast<DWORD>(samples.size() * 2), 0, &f};
            IDirectSoundBuffer* b = nullptr;
            ds->CreateSoundBuffer(&d, &b, nullptr);
            void *p1, *p2;
            DWORD n1, n2;
            // With DSBLOCK_ENTIREBUFFER the byte count of 0 is ignored. A lock of the whole buffer
            // from offset 0 does not wrap, so the first pointer covers all 44100 bytes and the
            // second part stays empty.
            b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
            std::memcpy(p1, samples.data(), n1);
            b->Unlock(p1, n1, p2, n2);
            if (use3D) {
                IDirectSound3DBuffer* b3d = nullptr;
                b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3d));
                // Deferred, so the positions take effect together at CommitDeferredSettings after
                // the loop instead of one by one.
                b3d->SetPosition(where[i].x, where[i].y, where[i].z, DS3D_DEFERRED);
                // Only this interface is given up; the reference kept in `buffers` holds the sound
                // buffer itself alive.
                b3d->Release();
            }
            b->Play(0, 0, DSBPLAY_LOOPING);
            buffers.push_back(b);
        }
        listener->CommitDeferredSettings();
    }
    ~OurMixer()
    {
        for (IDirectSoundBuffer* b : buffers)
            b->Release();
        listener->Release();
        primary->Release();
        ds->Release();
    }
    void render()
    {
        audio::renderFrames(blockFrames);
        audio::clearCapture();
    }

private:
    IDirectSound* ds = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    IDirectSound3DListener* listener = nullptr;
    std::vector<IDirectSoundBuffer*> buffers;
};

// OpenAL Soft on its loopback device with the same sources.
class PeerMixer {
public:
    // `out` holds interleaved stereo: 4410 frames are 8820 samples.
    PeerMixer(int count, bool use3D)
        : out(blockFrames * 2)
    {
        // The loopback calls belong to an extension and are looked up by name, with a null device
        // because none is open yet.
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples
            = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device = openLoopback(nullptr);
        // Key and value pairs closed by a 0. Channels, sample type and rate must agree with `out`,
        // since render() writes into it in this format. The source count asked for leaves eight
        // spare: 136 for 128 sources.
        ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
            ALC_SHORT_SOFT, ALC_FREQUENCY, outputRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT,
            ALC_FALSE, ALC_MONO_SOURCES, count + 8, 0};
        context = alcCreateContext(device, attributes);
        // The al calls below act on the current context, so this has to precede them,
        // linearResampler() included.
        alcMakeContextCurrent(context);
        ALint resampler = linearResampler();
        std::vector<Position> where = positions(count);
        for (int i = 0; i < count; ++i) {
            std::vector<int16_t> samples = tone(i);
            ALuint buffer = 0, source = 0;
            alGenBuffers(1, &buffer);
            // alBufferData copies the samples, so the local vector may go at the end of the pass.
            alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * 2),
                sourceRate);
            alGenSources(1, &source);
            alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
            alSourcei(source, AL_LOOPING, AL_TRUE);
            if (resampler >= 0)
                alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, resampler);
            if (use3D) {
                alSource3f(source, AL_POSITION, where[i].x, where[i].y, where[i].z);
            } else {
                // Relative to the listener and at the origin, the source has neither direction nor
                // distance, which matches our buffers without 3D control.
                alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
                alSource3f(source, AL_POSITION, 0, 0, 0);
            }
            alSourcePlay(source);
            buffers.push_back(buffer);
            sources.push_back(source);
        }
    }
    ~PeerMixer()
    {
        // Sources go before buffers, because a buffer still attached to a source cannot be
        // deleted. Both need the context current, so it is detached and destroyed only afterwards,
        // and the device closes last.
        alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
        alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
    void render() { renderSamples(device, out.data(), blockFrames); }

private:
    // Resamplers are known by their place in the library's list, so the index is found by name.
    // Answers -1 if the extension or the name is absent, and the source then keeps its default
    // resampler.
    static ALint linearResampler()
    {
        if (!alIsExtensionPresent("AL_SOFT_source_resampler"))
            return -1;
        auto name = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
        ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
        for (ALint i = 0; i < count; ++i)
            if (std::strcmp(name(AL_RESAMPLER_NAME_SOFT, i), "Linear") == 0)
                return i;
        return -1;
    }

    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> buffers;
    std::vector<ALuint> sources;
    std::vector<int16_t> out;
};

// OpenAL Soft reads its settings from the file ALSOFT_CONF names: dithering off there.
void configurePeer()
{
    std::filesystem::path conf = std::filesystem::temp_directory_path() / "torvik-bench-alsoft.conf";
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the library looks for them.
    std::ofstream(conf) << "[general]\ndither = false\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
}

}  // namespace

int main()
{
    platform::testing::useVirtualMachine();
    // Has to run before the first PeerMixer, as OpenAL Soft reads its settings when it is first
    // used.
    configurePeer();
    constexpr int rounds = 9;
    // Twenty blocks are two seconds of audio, two passes through each tone.
    constexpr int blocksPerRound = 20;
    std::printf(
        "mixer: looping mono 16-bit 22050 Hz sources into 44.1 kHz stereo; ours/peer is OpenAL Soft's\n"
        "time over ours for the same audio, median of %d rounds (range)\n",
        rounds);
    for (bool use3D : {true, false})
        for (int count : {32, 128}) {
            // Both mixers are built anew for each case and outside the two lambdas, so setting up
            // sources is not part of the rendering compared.
            OurMixer ours(count, use3D);
            PeerMixer peer(count, use3D);
            bench::Result result = bench::compare(
                rounds, blocksPerRound, [&] { ours.render(); }, [&] { peer.render(); });
            char what[96];
            std::snprintf(what, sizeof what, "mix %d sources%s vs OpenAL Soft", count, use3D ? " in 3D" : "");
            // Only the 3D mix has a goal, 1.5 times the peer's speed; the flat mix passes 0.
            bench::report(what, result, use3D ? 1.5 : 0);
        }
    return 0;
}
