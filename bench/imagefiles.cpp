// Image files on a 1024 × 768 picture beside SDL2: the BMP stream reader and loadBMP against
// SDL_LoadBMP followed by SDL_ConvertSurfaceFormat to RGB565 (both end with a 16-bit picture in
// memory), and writeImage as BMP against SDL_SaveBMP_RW of the same 16-bit picture to memory.
// Both sides read the same bytes in place (no copy in the timed part), in alternating rounds.
#include "SideBySide.h"
#include "platform/testing.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A console, one 1024 × 768 picture of ours and SDL's, and the picture as a BMP file in memory
// and on disk.
struct Setup {
    Drawable* picture = nullptr;
    SDL_Surface* sdlPicture = nullptr;
    std::string bmp;
    std::string path;

    Setup()
    {
        platform::testing::useVirtualMachine();
        platform::testing::setDesktop(1280, 1024, 16);
        if (!newConsole(nullptr, SW_SHOW, 640, 480, 0, reinterpret_cast<void*>(&windowProc), 0))
            std::abort();
        picture = newBitmap(kWidth, kHeight, 1);
        picture->lock(1, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                picture->getRow(y)[x] = picture->makeColor(x * 7 + y, x ^ y, x * 3 - y * 5);
        sdlPicture = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 16, SDL_PIXELFORMAT_RGB565);
        for (int y = 0; y < kHeight; ++y)
            std::copy(picture->getRow(y), picture->getRow(y) + kWidth,
                reinterpret_cast<uint16_t*>(
                    static_cast<uint8_t*>(sdlPicture->pixels) + y * sdlPicture->pitch));
        picture->unlock();
        std::ostringstream out;
        picture->writeImage(out, 1);
        bmp = out.str();
        path = (std::filesystem::temp_directory_path() / "torvik-bench-imagefiles.bmp").string();
        std::ofstream(path, std::ios::binary).write(bmp.data(), std::streamsize(bmp.size()));
    }
    ~Setup() { std::filesystem::remove(path); }
};

Setup& setup()
{
    static Setup s;
    return s;
}

// A stream buffer over a fixed block of memory, for writing as SDL_RWFromMem is, or for reading
// bytes in place as SDL_RWFromConstMem is.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(char* begin, size_t size) { setp(begin, begin + size); }
    MemoryBuffer(const char* begin, size_t size)
    {
        char* at = const_cast<char*>(begin);
        setg(at, at, at + size);
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::in))
            return pos_type(off_type(-1));
        char* base = way == std::ios_base::beg ? eback() : way == std::ios_base::cur ? gptr() : egptr();
        char* to = base + offset;
        if (to < eback() || to > egptr())
            return pos_type(off_type(-1));
        setg(eback(), to, egptr());
        return pos_type(to - eback());
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

volatile uintptr_t sink = 0;  // keeps the work of both sides from being optimised away

void sdlLoadAndConvert(SDL_RWops* source)
{
    SDL_Surface* loaded = SDL_LoadBMP_RW(source, 1);
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB565, 0);
    sink = sink + reinterpret_cast<uintptr_t>(converted->pixels);
    SDL_FreeSurface(converted);
    SDL_FreeSurface(loaded);
}

}  // namespace

int main()
{
    Setup& s = setup();
    constexpr int rounds = 9;
    std::printf(
        "imagefiles: 1024 x 768 picture; ours/peer is SDL's time over ours, median of %d rounds (range)\n",
        rounds);
    bench::report("BMP stream reader vs SDL_LoadBMP + convert to RGB565",
        bench::compare(
            rounds, 5,
            [&] {
                MemoryBuffer bytes(static_cast<const char*>(s.bmp.data()), s.bmp.size());
                std::istream in(&bytes);
                Drawable* d = newBitmap(in, 1);
                sink = sink + reinterpret_cast<uintptr_t>(d);
                d->release();
            },
            [&] { sdlLoadAndConvert(SDL_RWFromConstMem(s.bmp.data(), int(s.bmp.size()))); }),
        1.0);
    bench::report("loadBMP vs SDL_LoadBMP + convert to RGB565",
        bench::compare(
            rounds, 5,
            [&] {
                Drawable* d = loadBMP(s.path.c_str());
                sink = sink + reinterpret_cast<uintptr_t>(d);
                d->release();
            },
            [&] { sdlLoadAndConvert(SDL_RWFromFile(s.path.c_str(), "rb")); }),
        1.0);
    std::vector<char> memory(s.bmp.size() + 4096);
    bench::report("writeImage as BMP vs SDL_SaveBMP_RW",
        bench::compare(
            rounds, 5,
            [&] {
                MemoryBuffer buffer(memory.data(), memory.size());
                std::ostream out(&buffer);
                s.picture->writeImage(out, 1);
                sink = sink + static_cast<uintptr_t>(memory[100]);
            },
            [&] {
                SDL_RWops* target = SDL_RWFromMem(memory.data(), int(memory.size()));
                SDL_SaveBMP_RW(s.sdlPicture, target, 1);
                sink = sink + static_cast<uintptr_t>(memory[100]);
            }),
        1.0);
    return 0;
}
