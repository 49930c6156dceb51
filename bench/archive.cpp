// Archive members read and written through the library's filter chains, side by side with the
// raw libraries doing the same work on the same bytes read from the same archive file (zlib
// inflate and deflate, Nettle DES) and with PhysicsFS reading the same data from a zip: the
// deflated zip carries the compressed member's own deflate stream. Reads go in 64 KiB requests
// over a 16 MiB member. The fastest raw inflaters (ISA-L and libdeflate, whole buffer in one
// call) beside PhysicsFS show how far any chain could go on these bytes. Also: opening an
// archive of 100 000 members (its directory walk) per member, and one `open` and `close` in it,
// beside PhysicsFS with a zip of as many.
#include "SideBySide.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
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
        // Like for like: PhysicsFS inflates exactly the deflate stream ours does, without the
        // zlib header and Adler-32 trailer around it.
        auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(plain.data()), memberSize));
        writeZip("deflated.zip", 8, stored[1].substr(2, stored[1].size() - 6), crc);
        writeZip("stored.zip", 0, plain, crc);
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
                               "z = zipfile.ZipFile('large.zip', 'w', zipfile.ZIP_STORED)\n"
                               "[z.write('small.bin', 'sound%06d.wav' % i) for i in range(100000)]\n"
                               "z.close()\"");
        if (made != 0)
            std::fprintf(stderr, "python3 could not write the zip files\n");
        for (const char* file : {"bench.arc", "large.arc", "stored.zip", "deflated.zip", "large.zip"})
            recache(file);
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
    // A zip of one member "member.bin" holding `data` as stored with `method` (0 stored, 8
    // deflated) for the 16 MiB of plain bytes whose CRC-32 is `crc`.
    static void writeZip(const char* path, uint16_t method, const std::string& data, uint32_t crc)
    {
        const std::string name = "member.bin";
        std::string zip;
        auto put = [&zip](uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                zip.push_back(static_cast<char>(value >> (8 * i)));
        };
        const uint16_t dosDate = 0x21;  // 1 January 1980
        auto common = [&] {
            put(20, 2);  // version needed: 2.0
            put(0, 2);  // flags
            put(method, 2);
            put(0, 2);  // time
            put(dosDate, 2);
            put(crc, 4);
            put(static_cast<uint32_t>(data.size()), 4);
            put(memberSize, 4);
            put(static_cast<uint32_t>(name.size()), 2);
            put(0, 2);  // extra field
        };
        put(0x04034b50, 4);
        common();
        zip += name + data;
        auto directoryAt = static_cast<uint32_t>(zip.size());
        put(0x02014b50, 4);
        put(20, 2);  // made by: 2.0
        common();
        put(0, 2);  // comment
        put(0, 2);  // disk
        put(0, 2);  // internal attributes
        put(0, 4);  // external attributes
        put(0, 4);  // local header at 0
        zip += name;
        auto directorySize = static_cast<uint32_t>(zip.size()) - directoryAt;
        put(0x06054b50, 4);
        put(0, 4);  // this disk, the directory's disk
        put(1, 2);
        put(1, 2);
        put(directorySize, 4);
        put(directoryAt, 4);
        put(0, 2);  // comment
        std::ofstream(path, std::ios::binary).write(zip.data(), static_cast<std::streamsize>(zip.size()));
    }
    // How a file was written shapes how fast the system hands it back from its cache (one
    // 16 MiB write reads back three times faster than 8 KiB pieces): every file goes to the disk
    // and out of the cache, so that each side's first read brings it back the same way.
    static void recache(const char* path)
    {
        int fd = ::open(path, O_RDONLY);
        if (fd < 0 || fsync(fd) != 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0)
            std::fprintf(stderr, "could not drop %s from the cache\n", path);
        if (fd >= 0)
            ::close(fd);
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

std::vector<char> whole(memberSize);

// Raw ISA-L inflate of `compressed`, the whole stream into one buffer in one call.
void rawIsal(const std::string& compressed)
{
    static inflate_state state;
    isal_inflate_init(&state);
    state.crc_flag = ISAL_ZLIB;
    state.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(compressed.data()));
    state.avail_in = static_cast<uint32_t>(compressed.size());
    state.next_out = reinterpret_cast<uint8_t*>(whole.data());
    state.avail_out = memberSize;
    if (isal_inflate_stateless(&state) != ISAL_DECOMP_OK || state.total_out != memberSize)
        std::fprintf(stderr, "ISA-L could not inflate the member\n");
    sink = sink + whole[0];
}

// Raw libdeflate of `compressed`, the whole stream into one buffer in one call (Adler-32
// checked).
void rawLibdeflate(const std::string& compressed)
{
    static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    size_t produced = 0;
    if (libdeflate_zlib_decompress(
            decompressor, compressed.data(), compressed.size(), whole.data(), memberSize, &produced)
            != LIBDEFLATE_SUCCESS
        || produced != memberSize)
        std::fprintf(stderr, "libdeflate could not inflate the member\n");
    sink = sink + whole[0];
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

// PhysicsFS: the member of one zip, 64 KiB reads to the end; the bytes it read.
long physfsRead(const char* zip, const char* member)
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
    return total;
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
    for (const char* zip : {"stored.zip", "deflated.zip"})
        if (physfsRead(zip, "member.bin") != memberSize)
            std::fprintf(stderr, "PhysicsFS could not read %s whole\n", zip);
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
    bench::report("read compressed member vs raw ISA-L inflate, whole",
        bench::compare(
            rounds, 1, [] { readMember("compressed"); }, [&] { rawIsal(storedFromFile(1, scratch)); }),
        0);
    bench::report("ceiling: raw ISA-L inflate, whole vs PhysicsFS",
        bench::compare(
            rounds, 1, [&] { rawIsal(storedFromFile(1, scratch)); },
            [] { physfsRead("deflated.zip", "member.bin"); }),
        0);
    bench::report("ceiling: raw libdeflate, whole vs PhysicsFS",
        bench::compare(
            rounds, 1, [&] { rawLibdeflate(storedFromFile(1, scratch)); },
            [] { physfsRead("deflated.zip", "member.bin"); }),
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
