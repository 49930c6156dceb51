// The mixer against OpenAL Soft, the peer a user would pick for 3D sound: the same looping mono
// 16-bit 22050 Hz sources at the same 3D positions, mixed offline into 44.1 kHz stereo (ours
// through the virtual machine's render, OpenAL Soft through its loopback device with linear
// resampling and HRTF off). Measured as seconds of audio per CPU second; the table shows ours
// beside the peer's and the ratio.
#include "platform/dsound.h"
#include "platform/testing.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace audio = platform::testing::audio;

namespace {

constexpr int sourceRate = 22050;
constexpr int outputRate = 44100;
constexpr int blockFrames = 4410;  // 100 ms per render call

struct Position {
    float x, y, z;
};

std::vector<Position> positions(int count)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<float> pick(-40.0f, 40.0f);
    std::vector<Position> out(count);
    for (Position& p : out)
        p = {pick(random), pick(random), pick(random)};
    return out;
}

std::vector<int16_t> tone(int index)
{
    std::vector<int16_t> samples(sourceRate);  // one second
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(8000 * std::sin(0.02 * (index + 1) * static_cast<double>(i)));
    return samples;
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Our mixer with `count` sources; render() mixes one block.
class OurMixer {
public:
    OurMixer(int count, bool use3D)
    {
        audio::setDevice(audio::Format{outputRate, 16, 2});
        DirectSoundCreate(nullptr, &ds, nullptr);
        ds->SetCooperativeLevel(reinterpret_cast<HWND>(static_cast<uintptr_t>(1)), DSSCL_PRIORITY);
        DSBUFFERDESC p{DSBUFFERDESC_SIZE, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 0, 0, nullptr};
        ds->CreateSoundBuffer(&p, &primary, nullptr);
        primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener));
        WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, sourceRate, sourceRate * 2, 2, 16, 0};
        std::vector<Position> where = positions(count);
        for (int i = 0; i < count; ++i) {
            std::vector<int16_t> samples = tone(i);
            DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2 | (use3D ? DSBCAPS_CTRL3D : 0);
            DSBUFFERDESC d{DSBUFFERDESC_SIZE, flags, static_cast<DWORD>(samples.size() * 2), 0, &f};
            IDirectSoundBuffer* b = nullptr;
            ds->CreateSoundBuffer(&d, &b, nullptr);
            void *p1, *p2;
            DWORD n1, n2;
            b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
            std::memcpy(p1, samples.data(), n1);
            b->Unlock(p1, n1, p2, n2);
            if (use3D) {
                IDirectSound3DBuffer* b3d = nullptr;
                b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3d));
                b3d->SetPosition(where[i].x, where[i].y, where[i].z, DS3D_DEFERRED);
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
    PeerMixer(int count, bool use3D) : out(blockFrames * 2)
    {
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device = openLoopback(nullptr);
        ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
            ALC_FREQUENCY, outputRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_MONO_SOURCES, count + 8, 0};
        context = alcCreateContext(device, attributes);
        alcMakeContextCurrent(context);
        ALint resampler = linearResampler();
        std::vector<Position> where = positions(count);
        for (int i = 0; i < count; ++i) {
            std::vector<int16_t> samples = tone(i);
            ALuint buffer = 0, source = 0;
            alGenBuffers(1, &buffer);
            alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * 2), sourceRate);
            alGenSources(1, &source);
            alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
            alSourcei(source, AL_LOOPING, AL_TRUE);
            if (resampler >= 0)
                alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, resampler);
            if (use3D) {
                alSource3f(source, AL_POSITION, where[i].x, where[i].y, where[i].z);
            } else {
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
        alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
        alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
    void render() { renderSamples(device, out.data(), blockFrames); }

private:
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

// Seconds of audio per CPU second over at least `budget` CPU seconds.
template <typename Mixer>
double realTimeFactor(int count, bool use3D, double budget = 1.0)
{
    Mixer mixer(count, use3D);
    mixer.render();
    int blocks = 0;
    double start = cpuSeconds();
    double spent = 0;
    do {
        for (int i = 0; i < 10; ++i)
            mixer.render();
        blocks += 10;
        spent = cpuSeconds() - start;
    } while (spent < budget);
    return blocks * (static_cast<double>(blockFrames) / outputRate) / spent;
}

template <typename Mixer>
void mixing(benchmark::State& state)
{
    Mixer mixer(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        mixer.render();
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * blockFrames / outputRate, benchmark::Counter::kIsRate);
}

BENCHMARK_TEMPLATE(mixing, OurMixer)->ArgsProduct({{32, 128}, {1, 0}})->ArgNames({"sources", "3d"});
BENCHMARK_TEMPLATE(mixing, PeerMixer)->ArgsProduct({{32, 128}, {1, 0}})->ArgNames({"sources", "3d"});

}  // namespace

int main(int argc, char** argv)
{
    platform::testing::useVirtualMachine();
    std::printf("Mixing looping mono 16-bit 22050 Hz sources into 44.1 kHz stereo, seconds of audio per CPU second\n");
    std::printf("%-8s %-4s %12s %12s %8s\n", "sources", "3D", "ours", "OpenAL Soft", "ratio");
    for (bool use3D : {true, false})
        for (int count : {32, 128}) {
            double ours = realTimeFactor<OurMixer>(count, use3D);
            double peer = realTimeFactor<PeerMixer>(count, use3D);
            std::printf("%-8d %-4s %11.1fx %11.1fx %7.2fx\n", count, use3D ? "on" : "off", ours, peer, ours / peer);
        }
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
