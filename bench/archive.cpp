// Archive members read and written through the library's filter chains, side by side with the
// raw libraries doing the same work on the same bytes read from the same archive file (zlib
// inflate and deflate, Nettle DES) and with PhysicsFS reading the same data from a zip. Reads go
// in 64 KiB requests over a 16 MiB member. Also: opening an archive of 100 000 members (its
// directory walk) per member, and one `open` and `close` in it, beside PhysicsFS with a zip of as
// many.
#include "SideBySide.h"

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
constexpr int smallMembers = 100000;
constexpr int rounds = 9;
const char* const key = "Quavero!";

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
    int32_t storedAt[4] = {};  // where they lie in bench.arc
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
            storedAt[flags] = offset;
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
                               "[z.write('small.bin', 'sound%06d.wav' % i) for i in range(100000)]\n"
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
        std::snprintf(name, sizeof name, "sound%06d.wav", i);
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
volatile long sink = 0;  // keeps the work of both sides from being optimised away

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
    sink = sink + total;
    return total;
}

// The stored bytes of member `flags`, read from the archive file in 64 KiB pieces as ours reads
// them.
const std::string& storedFromFile(int flags, std::string& into)
{
    const Fixture& f = fixture();
    into.resize(f.stored[flags].size());
    std::ifstream file("bench.arc", std::ios::binary);
    file.seekg(f.storedAt[flags]);
    for (size_t at = 0; at < into.size(); at += request)
        file.read(&into[at], static_cast<std::streamsize>(std::min<size_t>(request, into.size() - at)));
    return into;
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
    sink = sink + output[0];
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
    sink = sink + total;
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

}  // namespace

int main()
{
    Fixture& f = fixture();
    std::string scratch, deciphered;
    std::printf("archive: ours/peer is the peer's time over ours, median of %d rounds (range)\n", rounds);

    bench::report("read plain member vs PhysicsFS stored zip",
        bench::compare(
            rounds, 1, [] { readMember("plain"); }, [] { physfsRead("stored.zip", "member.bin"); }),
        0);
    bench::report("read compressed member vs PhysicsFS deflated zip",
        bench::compare(
            rounds, 1, [] { readMember("compressed"); }, [] { physfsRead("deflated.zip", "member.bin"); }),
        2.0);
    bench::report("read compressed member vs raw zlib inflate",
        bench::compare(
            rounds, 1, [] { readMember("compressed"); }, [&] { rawInflate(storedFromFile(1, scratch)); }),
        0);
    bench::report("read enciphered member vs raw Nettle DES",
        bench::compare(
            rounds, 1, [] { readMember("enciphered"); },
            [&] { rawDecipher(storedFromFile(2, scratch), deciphered); }),
        0);
    bench::report("read compressed, enciphered member vs raw inflate + DES",
        bench::compare(
            rounds, 1, [] { readMember("both"); },
            [&] {
                rawDecipher(storedFromFile(3, scratch), deciphered);
                rawInflate(deciphered);
            }),
        1.0);

    const std::string& plain = f.plain;
    std::string out;
    bench::report("write plain member vs file write",
        bench::compare(
            rounds, 1, [] { writeMember(0); },
            [&] { std::ofstream("peer.bin", std::ios::binary).write(plain.data(), plain.size()); }),
        0);
    bench::report("write compressed member vs raw deflate",
        bench::compare(
            rounds, 1, [] { writeMember(1); }, [&] { out = rawDeflate(plain); }),
        0);
    bench::report("write enciphered member vs raw DES",
        bench::compare(
            rounds, 1, [] { writeMember(2); }, [&] { rawEncipher(plain, out); }),
        0);
    bench::report("write compressed, enciphered member vs raw deflate + DES",
        bench::compare(
            rounds, 1, [] { writeMember(3); }, [&] { rawEncipher(rawDeflate(plain), out); }),
        0);

    // The directory of 100 000 members, walked whole: per member, beside PhysicsFS mounting a
    // zip of as many (its central directory).
    std::vector<double> perMember;
    for (int r = 0; r < rounds; ++r)
        perMember.push_back(
            bench::secondsOf([] { newResourceStream("large.arc", 0)->release(); }) * 1e6 / smallMembers);
    double oursMicroseconds = bench::medianOf(perMember);
    bench::Result mount = bench::compare(
        rounds, 1, [] { newResourceStream("large.arc", 0)->release(); },
        [] {
            PHYSFS_mount("large.zip", nullptr, 0);
            PHYSFS_unmount("large.zip");
        });
    std::printf("  %-58s %.2f us per member (%.2f-%.2f)  goal <= 1.00 us: %s\n",
        "open an archive of 100 000 members", oursMicroseconds,
        *std::min_element(perMember.begin(), perMember.end()),
        *std::max_element(perMember.begin(), perMember.end()), oursMicroseconds <= 1.0 ? "met" : "NOT MET");
    bench::report("open an archive of 100 000 members vs PhysicsFS mounting a zip", mount, 0);

    PHYSFS_mount("large.zip", nullptr, 0);
    std::vector<std::string> names;
    for (int i = 0; i < smallMembers; ++i)
        names.push_back(Fixture::smallName(static_cast<int>((i * 7919LL) % smallMembers)));
    size_t ourNext = 0, peerNext = 0;
    bench::report("open and close one of 100 000 members vs PhysicsFS",
        bench::compare(
            rounds, 2000, [&] { f.large->close(f.large->open(names[ourNext++ % names.size()].c_str())); },
            [&] { PHYSFS_close(PHYSFS_openRead(names[peerNext++ % names.size()].c_str())); }),
        0);
    PHYSFS_unmount("large.zip");
    return 0;
}
