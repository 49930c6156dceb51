// Image files on a 1024 × 768 picture beside SDL2: the BMP stream reader and loadBMP against
// SDL_LoadBMP followed by SDL_ConvertSurfaceFormat to RGB565 (both end with a 16-bit picture in
// memory), and writeImage as BMP against SDL_SaveBMP_RW of the same 16-bit picture to memory.
// Counters print the ratio of rates, ours / SDL.
#include "platform/testing.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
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

// An output stream's buffer over a fixed block of memory, as SDL_RWFromMem is.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(char* begin, size_t size) { setp(begin, begin + size); }
};

template <typename F> double secondsPer(int n, F f)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}

void sdlLoadAndConvert(SDL_RWops* source)
{
    SDL_Surface* loaded = SDL_LoadBMP_RW(source, 1);
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB565, 0);
    benchmark::DoNotOptimize(converted->pixels);
    SDL_FreeSurface(converted);
    SDL_FreeSurface(loaded);
}

void StreamReader(benchmark::State& state)
{
    Setup& s = setup();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours = secondsPer(20, [&] {
            std::istringstream in(s.bmp);
            Drawable* d = newBitmap(in, 1);
            benchmark::DoNotOptimize(d);
            d->release();
        });
        peer
            = secondsPer(20, [&] { sdlLoadAndConvert(SDL_RWFromConstMem(s.bmp.data(), int(s.bmp.size()))); });
    }
    state.counters["ours/SDL_LoadBMP+Convert"] = peer / ours;
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["SDL_ms"] = peer * 1e3;
}

void LoadBMP(benchmark::State& state)
{
    Setup& s = setup();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours = secondsPer(20, [&] {
            Drawable* d = loadBMP(s.path.c_str());
            benchmark::DoNotOptimize(d);
            d->release();
        });
        peer = secondsPer(20, [&] { sdlLoadAndConvert(SDL_RWFromFile(s.path.c_str(), "rb")); });
    }
    state.counters["ours/SDL_LoadBMP+Convert"] = peer / ours;
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["SDL_ms"] = peer * 1e3;
}

void WriteImage(benchmark::State& state)
{
    Setup& s = setup();
    std::vector<char> memory(s.bmp.size() + 4096);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours = secondsPer(20, [&] {
            MemoryBuffer buffer(memory.data(), memory.size());
            std::ostream out(&buffer);
            s.picture->writeImage(out, 1);
            benchmark::DoNotOptimize(memory.data());
        });
        peer = secondsPer(20, [&] {
            SDL_RWops* sink = SDL_RWFromMem(memory.data(), int(memory.size()));
            SDL_SaveBMP_RW(s.sdlPicture, sink, 1);
            benchmark::DoNotOptimize(memory.data());
        });
    }
    state.counters["ours/SDL_SaveBMP_RW"] = peer / ours;
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["SDL_ms"] = peer * 1e3;
}

}  // namespace

BENCHMARK(StreamReader)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBMP)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteImage)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
