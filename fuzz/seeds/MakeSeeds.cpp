// Writes the seed corpora of the fuzz targets that read what the library and QuaveroSetup
// write: archives with members of all four kinds, the stored bytes of each kind of member,
// raw and BMP images, fonts and qvr.cfg files, each made by the code that writes them. The
// wave and 8SVX seeds come from sox (scripts/make-fuzz-seeds.sh). Runs on the virtual machine.
#include "FuzzSupport.h"
#include "Settings.h"
#include "resource/ArchiveDirectory.h"
#include "resource/ArchiveEntry.h"
#include "torvik/Bitmaps.h"
#include "torvik/Font.h"
#include "torvik/ResourceStream.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path corpus;

void writeSeed(const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(corpus / target);
    std::ofstream out(corpus / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Text that compresses, and a member name for each kind.
const std::string sampleText = "Torvik seeds: the quick brown fox jumps over the lazy dog, twice. "
                               "The quick brown fox jumps over the lazy dog.";
const char* const kindNames[] = {"plain", "compressed", "enciphered", "compressed-enciphered"};

// An archive of the given member kinds (bit 0 compressed, bit 1 enciphered), with the key the
// fuzz targets decipher with.
std::string archiveOf(std::initializer_list<int> kinds)
{
    const fs::path path = "seed.arc";
    ResourceStream* archive = newResourceStream(path.c_str(), 1);
    for (int kind : kinds) {
        archive->setCompression(kind & memberCompressed);
        archive->setKey(kind & memberEnciphered ? "fuzzkey" : nullptr);
        std::string data = sampleText + kindNames[kind];
        archive->addMember(kindNames[kind], data.data(), int(data.size()));
    }
    archive->release();
    return readWhole(path);
}

void archives()
{
    writeSeed("archive_directory", "all-kinds.arc", archiveOf({0, 1, 2, 3}));
    for (int kind = 0; kind < 4; ++kind) {
        std::string file = archiveOf({kind});
        writeSeed("archive_directory", std::string(kindNames[kind]) + ".arc", file);
        // The member target takes a byte of flags and read size, then the stored bytes.
        std::istringstream in(file);
        ObjectHashSet directory(true);
        readArchiveDirectory(in, directory);
        if (directory.count() != 1)
            continue;
        auto* entry = static_cast<ArchiveEntry*>(directory.get(0));
        std::string stored = file.substr(size_t(entry->dataOffset), size_t(entry->storedSize));
        writeSeed("archive_member", std::string(kindNames[kind]) + ".bin",
            std::string(1, char(entry->flags | (3 << 2))) + stored);
    }
}

// A bitmap of a few colours in bands, so that rows and channels differ.
Drawable* patterned(int width, int height)
{
    Drawable* bitmap = newBitmap(width, height, TORVIK_BITMAP_SYSTEM_MEMORY);
    if (!bitmap || bitmap->lock(0, 0) != 0)
        return bitmap;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->getRow(y)[x] = bitmap->makeColor((x * 40) & 0xFF, (y * 60) & 0xFF, ((x + y) * 25) & 0xFF);
    bitmap->unlock();
    return bitmap;
}

std::string imageOf(Drawable* bitmap, int asBMP)
{
    std::ostringstream out;
    bitmap->writeImage(out, asBMP);
    return out.str();
}

std::string le32(uint32_t value)
{
    return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

void images()
{
    for (auto [width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{17, 5}}) {
        Drawable* bitmap = patterned(width, height);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        writeSeed("load_bmp", size + ".bmp", imageOf(bitmap, 1));
        // The stream target's first byte: even for a raw image or BMP file told apart by its start.
        writeSeed("bmp_stream", size + "-bmp.bin", std::string(1, '\0') + imageOf(bitmap, 1));
        writeSeed("bmp_stream", size + "-raw.bin", std::string(1, '\0') + imageOf(bitmap, 0));
        bitmap->release();
    }
    // Odd first bytes: raw rows of a size given by the byte, here 4 x 2, after the bit depth.
    Drawable* rows = patterned(4, 2);
    std::string raw = imageOf(rows, 0);
    writeSeed("bmp_stream", "4x2-rows.bin", std::string(1, char(0x33)) + le32(24) + raw.substr(12));
    rows->release();
}

void fonts()
{
    for (auto [face, points, bold] : {std::tuple{"Arial", 6, 0}, std::tuple{"Courier New", 7, 1}}) {
        Font* font = newFont(face, points, bold);
        if (!font)
            continue;
        std::ostringstream out;
        font->save(out);
        std::string name = std::string(face) + "-" + std::to_string(points) + (bold ? "-bold" : "") + ".zoft";
        for (char& c : name)
            c = c == ' ' ? '-' : c;
        writeSeed("font_file", name, out.str());
        font->release();
    }
    // The target's second form: a count of glyph records for the characters from 32 on, the
    // records (x, y, width, height as 16-bit values), then the image.
    std::string records;
    for (int i = 0; i < 3; ++i)
        records += std::string{char(4 * i), 0, 0, 0, 4, 0, 6, 0};
    Drawable* glyphs = patterned(12, 6);
    writeSeed("font_file", "three-glyphs.bin", std::string(1, char(3)) + records + imageOf(glyphs, 0));
    glyphs->release();
}

void settingsFiles()
{
    using namespace quaverosetup;
    Settings defaults;
    Settings other;
    other.latency = 240;
    other.width = 1280;
    other.height = 1024;
    other.windowed = 1;
    other.extra = 0;
    for (auto [name, settings] : {std::pair{"defaults.cfg", defaults}, std::pair{"windowed.cfg", other}}) {
        auto bytes = encodeSettings(settings);
        std::string file(bytes.begin(), bytes.end());
        writeSeed("settings", name, file);
    }
    auto bytes = encodeSettings(other);
    writeSeed("settings", "cut-in-height.cfg", std::string(bytes.begin(), bytes.begin() + 10));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS-FOLDER\n");
        return 2;
    }
    corpus = fs::absolute(argv[1]);
    fuzzsupport::enterScratchDirectory();
    fuzzsupport::openConsole(320, 240);
    archives();
    images();
    fonts();
    settingsFiles();
    DestroyConsole(getConsole());
    return 0;
}
