// The fixture of the sound tests: a sound device on the virtual machine's audio device (the
// format chosen per test), the log at level 4, helpers to wait for the library's threads and to
// build wave files, and fake sources (a resource stream over memory, filters that record).
#pragma once

#include "TestSupport.h"
#include "platform/testing.h"
#include "torvik/InputFilter.h"
#include "torvik/Report.h"
#include "torvik/ResourceStream.h"
#include "torvik/SoundBuffer.h"
#include "torvik/SoundDevice.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace soundtest {

namespace audio = platform::testing::audio;

// Polls `done` for up to `ms` of real time.
inline bool waitFor(const std::function<bool()>& done, int ms = 3000)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDebugLevel(4);
        open(audio::Format{44100, 16, 2});
    }
    void TearDown() override
    {
        EXPECT_EQ(audio::liveBuffers(), 0) << "every buffer released";
        device.reset();
        setDebugLevel(0);
    }

    // A new device on a virtual audio device of `format`.
    void open(const audio::Format& format)
    {
        device.reset();
        audio::setDevice(format);
        device = std::make_unique<SoundDevice>(reinterpret_cast<HWND>(static_cast<uintptr_t>(1)));
        ASSERT_EQ(device->getLastResult(), 0);
    }

    static std::string log() { return testsupport::readText("torvik.log"); }
    static size_t count(const std::string& text, const std::string& line)
    {
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }

    std::unique_ptr<SoundDevice> device;
};

// A canonical 44-byte header with the given fields, then `data`.
inline std::string wave(
    uint32_t riffSize, int channels, uint32_t rate, int bits, uint32_t dataSize, const std::string& data)
{
    std::string out(44, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint32_t v) {
        out[at] = static_cast<char>(v);
        out[at + 1] = static_cast<char>(v >> 8);
    };
    std::memcpy(out.data(), "RIFF", 4);
    put32(4, riffSize);
    std::memcpy(out.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, static_cast<uint32_t>(channels));
    put32(24, rate);
    put32(28, rate * static_cast<uint32_t>(channels * bits / 8));
    put16(32, static_cast<uint32_t>(channels * bits / 8));
    put16(34, static_cast<uint32_t>(bits));
    std::memcpy(out.data() + 36, "data", 4);
    put32(40, dataSize);
    return out + data;
}

inline std::string samples16(const std::vector<int16_t>& samples)
{
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// A read-only resource stream over members held in memory; counts what it hands out and gets back.
class MemoryArchive final : public ResourceStream {
public:
    std::map<std::string, std::string> members;
    int opened = 0;
    int closed = 0;

    int release() override
    {
        delete this;
        return 0;
    }
    const char* getTypeName() override { return "ResourceStream"; }
    std::istream* open(const char* name) override
    {
        auto it = members.find(name);
        if (it == members.end())
            return nullptr;
        ++opened;
        streams.push_back(std::make_unique<std::istringstream>(it->second));
        return streams.back().get();
    }
    int close(std::istream* stream) override
    {
        for (auto& s : streams)
            if (s.get() == stream) {
                s.reset();
                ++closed;
                return 1;
            }
        return 0;
    }
    char* read(const char*, char*, int) override { return nullptr; }
    int getSize(const char*) override { return -1; }
    int addMember(const char*, std::istream*, int) override { return -1117; }
    int addMember(const char*, const char*, int) override { return -1117; }
    int setCompression(int) override { return 0; }
    int setKey(const char*) override { return 0; }
    int getStatus() override { return 0; }

private:
    std::vector<std::unique_ptr<std::istringstream>> streams;
};

// A filter producing frames from `frame(index)` (16-bit stereo), `total` bytes at most (-1:
// without end), at most `cap` bytes per read; records the sizes asked for.
class PatternFilter final : public InputFilter {
public:
    using Frame = std::function<std::pair<int16_t, int16_t>(size_t)>;
    PatternFilter(Frame frame, long long total = -1, int cap = 1 << 30)
        : frame(std::move(frame))
        , total(total)
        , cap(cap)
    {
    }

    int read(char* buffer, int size) override
    {
        std::lock_guard<std::mutex> guard(lock);
        requests.push_back(size);
        long long left = total < 0 ? size : std::min<long long>(size, total - produced);
        int n = static_cast<int>(std::min<long long>(left, cap));
        for (int i = 0; i < n; ++i) {
            size_t byte = static_cast<size_t>(produced + i);
            std::pair<int16_t, int16_t> f = frame(byte / 4);
            int16_t s = (byte % 4) < 2 ? f.first : f.second;
            buffer[i] = static_cast<char>(byte % 2 == 0 ? s & 0xFF : (s >> 8) & 0xFF);
        }
        produced += n;
        return n;
    }

    std::vector<int> asked()
    {
        std::lock_guard<std::mutex> guard(lock);
        return requests;
    }
    size_t reads()
    {
        std::lock_guard<std::mutex> guard(lock);
        return requests.size();
    }

private:
    Frame frame;
    long long total;
    int cap;
    long long produced = 0;
    std::mutex lock;
    std::vector<int> requests;
};

}  // namespace soundtest
