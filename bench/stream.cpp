// A stream's refill thread: CPU time per second of playback. A 22050 Hz 16-bit stereo stream
// plays on the virtual machine, its output rendered and its clock moved on one update interval
// at a time (as fast as the thread keeps up, so faster than real time), from two sources: a
// MemoryInput over the samples, and the same samples as a compressed, enciphered member of an
// archive file played through streamWaveFile. The refill thread's own CPU clock is sampled
// inside the source's reads, which only that thread makes. The baseline beside it is reading
// the same source straight through on the caller's thread: the ratio shows what the thread
// adds to the reading itself.
#include "platform/testing.h"
#include "torvik/Filters.h"
#include "torvik/Report.h"
#include "torvik/ResourceStream.h"
#include "torvik/SoundBuffer.h"
#include "torvik/SoundDevice.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <streambuf>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace audio = platform::testing::audio;

namespace {

constexpr int rate = 22050;
constexpr int channels = 2;
constexpr int bytesPerSecond = rate * 2 * channels;
constexpr int seconds = 30;
constexpr uint32_t intervalMs = 200;  // the stream's default update interval
constexpr const char* memberName = "tune.wav";
constexpr const char* memberKey = "benchkey";

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A tone with a little noise on it, so that the archive's compression has real work to undo.
std::string samples()
{
    std::string out(static_cast<size_t>(bytesPerSecond) * seconds, '\0');
    uint32_t noise = 12345;
    for (size_t frame = 0; frame < out.size() / 4; ++frame) {
        noise = noise * 1103515245u + 12345u;
        double t = static_cast<double>(frame) / rate;
        auto left
            = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440 * t) + static_cast<int>(noise >> 24) - 128);
        auto right = static_cast<int16_t>(
            9000 * std::sin(2 * M_PI * 660 * t) + static_cast<int>(noise >> 16 & 0xFF) - 128);
        int16_t pair[2] = {left, right};
        std::memcpy(out.data() + frame * 4, pair, 4);
    }
    return out;
}

std::string waveFile(const std::string& data)
{
    std::string out(44, '\0');
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + i] = static_cast<char>(v >> (8 * i));
    };
    std::memcpy(out.data(), "RIFFxxxxWAVEfmt ", 16);
    put(4, static_cast<uint32_t>(36 + data.size()), 4);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, channels, 2);
    put(24, rate, 4);
    put(28, bytesPerSecond, 4);
    put(32, 2 * channels, 2);
    put(34, 16, 2);
    std::memcpy(out.data() + 36, "data", 4);
    put(40, static_cast<uint32_t>(data.size()), 4);
    return out + data;
}

// The refill thread's CPU clock as of its latest read.
std::atomic<double> lastReadCpu{0};

// A MemoryInput that samples the reading thread's CPU clock after each read.
class SampledMemoryInput final : public InputFilter {
public:
    SampledMemoryInput(const std::string& data)
        : input(data.data(), static_cast<int>(data.size()))
    {
    }
    int read(char* buffer, int size) override
    {
        int got = input.read(buffer, size);
        lastReadCpu = threadCpuSeconds();
        return got;
    }

private:
    MemoryInput input;
};

// Passes a member stream's bytes through, sampling the reading thread's CPU clock after each
// bulk read.
class SampledBuffer final : public std::streambuf {
public:
    explicit SampledBuffer(std::streambuf* inner)
        : inner(inner)
    {
    }

protected:
    std::streamsize xsgetn(char* out, std::streamsize count) override
    {
        std::streamsize got = inner->sgetn(out, count);
        lastReadCpu = threadCpuSeconds();
        return got;
    }
    int_type underflow() override { return inner->sgetc(); }
    int_type uflow() override { return inner->sbumpc(); }

private:
    std::streambuf* inner;
};

// An archive's members seen through SampledBuffer; everything else goes to the archive.
class SampledArchive final : public ResourceStream {
public:
    explicit SampledArchive(ResourceStream* archive)
        : archive(archive)
    {
    }
    int release() override { return 0; }
    const char* getTypeName() override { return "ResourceStream"; }
    std::istream* open(const char* name) override
    {
        std::istream* member = archive->open(name);
        if (!member)
            return nullptr;
        auto wrapped = std::make_unique<Wrapped>(member);
        std::istream* outer = &wrapped->stream;
        openStreams[outer] = std::move(wrapped);
        return outer;
    }
    int close(std::istream* stream) override
    {
        auto found = openStreams.find(stream);
        if (found == openStreams.end())
            return 0;
        archive->close(found->second->member);
        openStreams.erase(found);
        return 1;
    }
    char* read(const char* name, char* buffer, int size) override
    {
        return archive->read(name, buffer, size);
    }
    int getSize(const char* name) override { return archive->getSize(name); }
    int addMember(const char*, std::istream*, int) override { return -1117; }
    int addMember(const char*, const char*, int) override { return -1117; }
    int setCompression(int) override { return 0; }
    int setKey(const char* key) override { return archive->setKey(key); }
    int getStatus() override { return archive->getStatus(); }

private:
    struct Wrapped {
        explicit Wrapped(std::istream* member)
            : member(member)
            , buffer(member->rdbuf())
            , stream(&buffer)
        {
        }
        std::istream* member;
        SampledBuffer buffer;
        std::istream stream;
    };
    ResourceStream* archive;
    std::map<std::istream*, std::unique_ptr<Wrapped>> openStreams;
};

bool waitFor(const std::function<bool()>& done, int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

struct Playback {
    double threadCpu = 0;  // seconds
    double played = 0;  // seconds of sound
    int passes = 0;
};

// Plays `stream` to its end: one interval rendered and the clock moved on, then a wait for the
// thread's refill of that interval.
Playback playToTheEnd(SoundBuffer* stream)
{
    Playback result;
    lastReadCpu = 0;
    uint64_t unlocks = audio::unlockCount();
    stream->play(0);
    waitFor([&] { return audio::unlockCount() >= unlocks + 2; }, 2000);
    for (int step = 0; stream->isPlaying() && step < seconds * 2 * 1000 / static_cast<int>(intervalMs);
         ++step) {
        unlocks = audio::unlockCount();
        audio::render(intervalMs);
        platform::testing::advance(intervalMs);
        result.played += intervalMs / 1000.0;
        // While the stream drains its last bytes there is no refill to wait for.
        waitFor([&] { return audio::unlockCount() > unlocks || !stream->isPlaying(); }, 250);
        ++result.passes;
    }
    result.threadCpu = lastReadCpu.load();
    return result;
}

// Reads `in` to its end on this thread, in the thread's chunk size; CPU seconds.
double readThrough(InputFilter& in)
{
    std::vector<char> chunk(static_cast<size_t>(bytesPerSecond) * intervalMs / 1000);
    double start = threadCpuSeconds();
    while (in.read(chunk.data(), static_cast<int>(chunk.size())) > 0) { }
    return threadCpuSeconds() - start;
}

double readThrough(std::istream& in)
{
    std::vector<char> chunk(static_cast<size_t>(bytesPerSecond) * intervalMs / 1000);
    double start = threadCpuSeconds();
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) { }
    return threadCpuSeconds() - start;
}

void printRow(const char* source, const Playback& run, double baseline)
{
    double perSecond = run.threadCpu / seconds * 1000;
    double baselinePerSecond = baseline / seconds * 1000;
    std::printf("%-34s %10.3f %12.3f %8.2fx %8d %9.1f\n", source, perSecond, baselinePerSecond,
        baseline > 0 ? run.threadCpu / baseline : 0.0, run.passes, run.played);
}

}  // namespace

int main()
{
    platform::testing::useVirtualMachine();
    setDebugLevel(0);
    audio::setDevice(audio::Format{44100, 16, 2});
    auto device = std::make_unique<SoundDevice>(reinterpret_cast<HWND>(static_cast<uintptr_t>(1)));
    if (device->getLastResult() != 0) {
        std::printf("no sound device on the virtual machine\n");
        return 1;
    }

    const std::string data = samples();
    std::filesystem::path archivePath = std::filesystem::temp_directory_path()
        / ("torvik-bench-stream-" + std::to_string(::getpid()) + ".arc");
    {
        ResourceStream* writer = newResourceStream(archivePath.c_str(), 1);
        writer->setCompression(1);
        writer->setKey(memberKey);
        std::string wave = waveFile(data);
        writer->addMember(memberName, wave.data(), static_cast<int>(wave.size()));
        writer->release();
    }
    ResourceStream* archive = newResourceStream(archivePath.c_str(), 0);
    archive->setKey(memberKey);

    std::printf("A stream's refill thread, 22050 Hz 16-bit stereo, %d s of sound, %u ms update interval\n",
        seconds, intervalMs);
    std::printf(
        "%-34s %10s %12s %9s %8s %9s\n", "source", "ms CPU/s", "read ms/s", "ratio", "passes", "played s");

    {
        SampledMemoryInput source(data);
        SoundBuffer* stream = newSoundStream(&source, rate, 16, channels, 0);
        Playback run = playToTheEnd(stream);
        stream->release();
        MemoryInput plain(data.data(), static_cast<int>(data.size()));
        printRow("MemoryInput", run, readThrough(static_cast<InputFilter&>(plain)));
    }
    {
        SampledArchive sampled(archive);
        SoundBuffer* stream = streamWaveFile(&sampled, memberName, 0);
        if (!stream) {
            std::printf("the archive member could not be streamed\n");
            return 1;
        }
        Playback run = playToTheEnd(stream);
        stream->release();
        std::istream* member = archive->open(memberName);
        double baseline = readThrough(*member);
        archive->close(member);
        printRow("archive member (zlib + DES)", run, baseline);
    }
    std::printf(
        "ms CPU/s: refill thread CPU per second of playback; read ms/s: the same source read straight\n"
        "through on one thread; ratio: refill thread / straight read\n");

    archive->release();
    std::filesystem::remove(archivePath);
    device.reset();
    return 0;
}
