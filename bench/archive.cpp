// Archive members read and written through the library's filter chains, side by side with the
// raw libraries doing the same work on the same bytes (zlib inflate and deflate, Nettle DES) and
// with PhysicsFS reading the same data from a zip. Reads go in 64 KiB requests over a 16 MiB
// member; "ours/peer" is our rate over the peer's (above 1 means we are faster). Also: the time
// of one `open` (and `close`) in an archive of 10 000 members, beside PhysicsFS in a zip of as
// many.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nettle/des.h>
#include <physfs.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "torvik/ResourceStream.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int memberSize = 16 << 20;
constexpr int request = 64 << 10;
constexpr int smallMembers = 10000;
const char* const key = "Quavero!";

template <typename Work> double secondsOf(Work work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs both sides once per iteration, taking turns at going first so that neither always finds
// the caches the other left; our time is the benchmark's, the peer's a counter.
template <typename Ours, typename Peer>
void sideBySide(benchmark::State& state, long bytes, Ours ours, Peer peer)
{
    double ourSeconds = 0;
    double peerSeconds = 0;
    bool peerFirst = false;
    for (auto _ : state) {
        if (peerFirst)
            peerSeconds += secondsOf(peer);
        const double mine = secondsOf(ours);
        if (!peerFirst)
            peerSeconds += secondsOf(peer);
        peerFirst = !peerFirst;
        ourSeconds += mine;
        state.SetIterationTime(mine);
    }
    if (bytes > 0)
        state.SetBytesProcessed(bytes * state.iterations());
    state.counters["peer_ms"] = benchmark::Counter(peerSeconds * 1000 / state.iterations());
    state.counters["ours/peer"] = benchmark::Counter(ourSeconds > 0 ? peerSeconds / ourSeconds : 0);
}

// Data like the assets an archive packs: its first half 16-bit sound (notes that decay into
// silence, with some noise), its second half 16-bit pixels (gradients with noisy low bits).
std::string assetData()
{
    std::string data(memberSize, '\0');
    std::mt19937 random(7);
    const int samples = memberSize / 4;
    for (int i = 0; i < samples; ++i) {
        int note = i % 22050;
        double level = 12000 * std::exp(-note / 4000.0);
        double v = level * std::sin(i * (0.02 + 0.01 * (i / 22050 % 5))) + int(random() % 64) - 32;
        int16_t sample = static_cast<int16_t>(v);
        std::memcpy(&data[2 * i], &sample, 2);
    }
    for (int i = 0; i < samples; ++i) {
        int x = i % 512, y = i / 512;
        int r = (x / 16 + y / 64) & 31, g = (x / 8 + (random() & 3)) & 63, b = (y / 8) & 31;
        uint16_t pixel = static_cast<uint16_t>(r << 11 | g << 5 | b);
        std::memcpy(&data[memberSize / 2 + 2 * i], &pixel, 2);
    }
    return data;
}

struct Fixture {
    std::filesystem::path dir;
    std::string plain;
    std::string stored[4];  // the stored bytes of each kind of member, by flags
    ResourceStream* archive = nullptr;
    ResourceStream* large = nullptr;
    des_ctx schedule;

    Fixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "torvik-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        std::filesystem::current_path(dir);
        plain = assetData();
        std::ofstream("plain.bin", std::ios::binary).write(plain.data(), plain.size());

        ResourceStream* writer = newResourceStream("bench.arc", 1);
        for (int flags = 0; flags < 4; ++flags) {
            writer->setCompression(flags & 1);
            writer->setKey(flags & 2 ? key : nullptr);
            writer->addMember(memberName(flags), plain.data(), memberSize);
        }
        writer->release();
        archive = newResourceStream("bench.arc", 0);
        archive->setKey(key);
        std::string file = readWhole("bench.arc");
        size_t at = 0;
        for (int flags = 0; flags < 4; ++flags) {
            int32_t nameLength, offset, size;
            std::memcpy(&nameLength, &file[at], 4);
            std::memcpy(&offset, &file[at + 4 + nameLength], 4);
            std::memcpy(&size, &file[at + 12 + nameLength], 4);
            stored[flags] = file.substr(offset, size);
            at = offset + size;
        }
        std::printf("16 MiB member stored as %zu bytes compressed\n", stored[1].size());
        uint8_t keyBytes[8];
        std::memcpy(keyBytes, key, 8);
        des_set_key(&schedule, keyBytes);

        writer = newResourceStream("large.arc", 1);
        for (int i = 0; i < smallMembers; ++i)
            writer->addMember(smallName(i).c_str(), plain.data() + i, 100);
        writer->release();
        large = newResourceStream("large.arc", 0);

        std::ofstream("small.bin", std::ios::binary).write(plain.data(), 100);
        int made = std::system("python3 -c \"import zipfile\n"
                               "z = zipfile.ZipFile('deflated.zip', 'w', zipfile.ZIP_DEFLATED)\n"
                               "z.write('plain.bin', 'member.bin')\n"
                               "z.close()\n"
                               "z = zipfile.ZipFile('stored.zip', 'w', zipfile.ZIP_STORED)\n"
                               "z.write('plain.bin', 'member.bin')\n"
                               "z.close()\n"
                               "z = zipfile.ZipFile('large.zip', 'w', zipfile.ZIP_STORED)\n"
                               "[z.write('small.bin', 'sound%05d.wav' % i) for i in range(10000)]\n"
                               "z.close()\"");
        if (made != 0)
            std::fprintf(stderr, "python3 could not write the zip files\n");
        PHYSFS_init("bench_archive");
    }

    ~Fixture()
    {
        archive->release();
        large->release();
        PHYSFS_deinit();
        std::filesystem::current_path(dir.parent_path());
        std::filesystem::remove_all(dir);
    }

    static const char* memberName(int flags)
    {
        static const char* const names[] = {"plain", "compressed", "enciphered", "both"};
        return names[flags];
    }
    static std::string smallName(int i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "sound%05d.wav", i);
        return name;
    }
    static std::string readWhole(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::vector<char> output(request);

// Our side: open, 64 KiB reads to the end, close.
long readMember(const char* name)
{
    ResourceStream* archive = fixture().archive;
    std::istream* in = archive->open(name);
    long total = 0;
    do {
        in->read(output.data(), request);
        total += in->gcount();
    } while (in->gcount() == request);
    archive->close(in);
    benchmark::DoNotOptimize(total);
    return total;
}

// Raw zlib inflate of `compressed` into 64 KiB pieces.
void rawInflate(const std::string& compressed)
{
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    int code;
    do {
        z.next_out = reinterpret_cast<Bytef*>(output.data());
        z.avail_out = request;
        code = inflate(&z, Z_NO_FLUSH);
    } while (code == Z_OK);
    inflateEnd(&z);
    benchmark::DoNotOptimize(output.data());
}

// Raw Nettle DES over the whole blocks of `data` into `out`, in 64 KiB pieces.
void rawDecipher(const std::string& data, std::string& out)
{
    out.resize(data.size());
    size_t whole = data.size() / 8 * 8;
    for (size_t at = 0; at < whole; at += request) {
        size_t n = std::min<size_t>(request, whole - at);
        des_decrypt(&fixture().schedule, n, reinterpret_cast<uint8_t*>(&out[at]),
            reinterpret_cast<const uint8_t*>(&data[at]));
    }
    std::memcpy(&out[whole], &data[whole], data.size() - whole);
}

void rawEncipher(const std::string& data, std::string& out)
{
    out.resize(data.size());
    size_t whole = data.size() / 8 * 8;
    des_encrypt(&fixture().schedule, whole, reinterpret_cast<uint8_t*>(out.data()),
        reinterpret_cast<const uint8_t*>(data.data()));
    std::memcpy(&out[whole], &data[whole], data.size() - whole);
}

std::string rawDeflate(const std::string& data)
{
    std::string out(compressBound(static_cast<uLong>(data.size())), '\0');
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// PhysicsFS: the member of one zip, 64 KiB reads to the end.
void physfsRead(const char* zip, const char* member)
{
    PHYSFS_mount(zip, nullptr, 0);
    PHYSFS_File* file = PHYSFS_openRead(member);
    long total = 0;
    PHYSFS_sint64 got;
    while (file && (got = PHYSFS_readBytes(file, output.data(), request)) > 0)
        total += got;
    PHYSFS_close(file);
    PHYSFS_unmount(zip);
    benchmark::DoNotOptimize(total);
}

void BM_ReadPlainVsPhysfsStored(benchmark::State& state)
{
    fixture();
    sideBySide(
        state, memberSize, [] { readMember("plain"); }, [] { physfsRead("stored.zip", "member.bin"); });
}

void BM_ReadCompressedVsPhysfsDeflated(benchmark::State& state)
{
    fixture();
    sideBySide(
        state, memberSize, [] { readMember("compressed"); },
        [] { physfsRead("deflated.zip", "member.bin"); });
}

void BM_ReadCompressedVsRawInflate(benchmark::State& state)
{
    const std::string& stored = fixture().stored[1];
    sideBySide(
        state, memberSize, [] { readMember("compressed"); }, [&] { rawInflate(stored); });
}

void BM_ReadEncipheredVsRawDes(benchmark::State& state)
{
    const std::string& stored = fixture().stored[2];
    std::string out;
    sideBySide(
        state, memberSize, [] { readMember("enciphered"); }, [&] { rawDecipher(stored, out); });
}

void BM_ReadBothVsRawInflateAndDes(benchmark::State& state)
{
    const std::string& stored = fixture().stored[3];
    std::string deciphered;
    sideBySide(
        state, memberSize, [] { readMember("both"); },
        [&] {
            rawDecipher(stored, deciphered);
            rawInflate(deciphered);
        });
}

// Writing: a fresh archive with one 16 MiB member, beside the raw work in memory.
void writeMember(int flags)
{
    ResourceStream* writer = newResourceStream("write.arc", 1);
    writer->setCompression(flags & 1);
    writer->setKey(flags & 2 ? key : nullptr);
    writer->addMember("member", fixture().plain.data(), memberSize);
    writer->release();
}

void BM_WritePlainVsFileWrite(benchmark::State& state)
{
    const std::string& plain = fixture().plain;
    sideBySide(
        state, memberSize, [] { writeMember(0); },
        [&] { std::ofstream("peer.bin", std::ios::binary).write(plain.data(), plain.size()); });
}

void BM_WriteCompressedVsRawDeflate(benchmark::State& state)
{
    const std::string& plain = fixture().plain;
    sideBySide(
        state, memberSize, [] { writeMember(1); }, [&] { benchmark::DoNotOptimize(rawDeflate(plain)); });
}

void BM_WriteEncipheredVsRawDes(benchmark::State& state)
{
    const std::string& plain = fixture().plain;
    std::string out;
    sideBySide(
        state, memberSize, [] { writeMember(2); }, [&] { rawEncipher(plain, out); });
}

void BM_WriteBothVsRawDeflateAndDes(benchmark::State& state)
{
    const std::string& plain = fixture().plain;
    std::string out;
    sideBySide(
        state, memberSize, [] { writeMember(3); }, [&] { rawEncipher(rawDeflate(plain), out); });
}

// One open and close of a member in an archive of 10 000, beside PhysicsFS in a zip of 10 000.
void BM_OpenIn10000Members(benchmark::State& state)
{
    fixture();
    PHYSFS_mount("large.zip", nullptr, 0);
    std::vector<std::string> names;
    for (int i = 0; i < smallMembers; ++i)
        names.push_back(Fixture::smallName((i * 7919) % smallMembers));
    size_t next = 0;
    sideBySide(
        state, 0,
        [&] {
            ResourceStream* large = fixture().large;
            large->close(large->open(names[next % names.size()].c_str()));
        },
        [&] { PHYSFS_close(PHYSFS_openRead(names[next++ % names.size()].c_str())); });
    PHYSFS_unmount("large.zip");
}

}  // namespace

BENCHMARK(BM_ReadPlainVsPhysfsStored)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadCompressedVsPhysfsDeflated)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadCompressedVsRawInflate)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadEncipheredVsRawDes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadBothVsRawInflateAndDes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WritePlainVsFileWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WriteCompressedVsRawDeflate)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WriteEncipheredVsRawDes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WriteBothVsRawDeflateAndDes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenIn10000Members)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
