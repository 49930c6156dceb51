// The blitter's paths on 640 × 480 16-bit surfaces beside memset/memcpy (full-surface fill and
// copy) and SDL2's software surfaces (sprites, keyed sprites, scaling). Counters print the
// ratio ours / peer.
#include "platform/ddraw.h"
#include "platform/testing.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Machine {
    IDirectDraw4* dd = nullptr;
    Machine()
    {
        platform::testing::useVirtualMachine();
        IDirectDraw* first = nullptr;
        DirectDrawCreate(nullptr, &first, nullptr);
        first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd));
        first->Release();
        dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    }
    IDirectDrawSurface4* surface(int w, int h)
    {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.dwWidth = static_cast<DWORD>(w);
        d.dwHeight = static_cast<DWORD>(h);
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface4* s = nullptr;
        dd->CreateSurface(&d, &s, nullptr);
        return s;
    }
};

Machine& machine()
{
    static Machine m;
    return m;
}

template <typename F>
double secondsPer(int n, F f)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        f(i);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}

// Sprites with half their pixels transparent: a solid half, or scattered pixels.
void fillSprite(uint16_t* p, int pitchPixels, int index, bool scattered)
{
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool clear = scattered ? ((x * 7 + y * 13 + index) % 2 == 0) : (x < 32);
            p[y * pitchPixels + x] = clear ? 1 : static_cast<uint16_t>(0x1000 + index * 64 + x);
        }
}

void Fill(benchmark::State& state)
{
    IDirectDrawSurface4* s = machine().surface(640, 480);
    std::vector<uint16_t> raw(640 * 480);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x1234;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours = secondsPer(200, [&](int) { s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx); });
        peer = secondsPer(200, [&](int i) {
            std::memset(raw.data(), i & 0xFF, raw.size() * 2);
            benchmark::DoNotOptimize(raw.data());
        });
    }
    state.counters["ours/memset"] = peer / ours;
    s->Release();
}

void Copy(benchmark::State& state)
{
    IDirectDrawSurface4* a = machine().surface(640, 480);
    IDirectDrawSurface4* b = machine().surface(640, 480);
    std::vector<uint16_t> x(640 * 480), y(640 * 480);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours = secondsPer(200, [&](int) { b->BltFast(0, 0, a, nullptr, DDBLTFAST_WAIT); });
        peer = secondsPer(200, [&](int) {
            std::memcpy(y.data(), x.data(), x.size() * 2);
            benchmark::DoNotOptimize(y.data());
        });
    }
    state.counters["ours/memcpy"] = peer / ours;
    a->Release();
    b->Release();
}

void Sprites(benchmark::State& state)
{
    bool keyed = state.range(0) != 0, scattered = state.range(1) != 0;
    IDirectDrawSurface4* screen = machine().surface(640, 480);
    std::vector<IDirectDrawSurface4*> sprites;
    SDL_Surface* sdlScreen = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
    std::vector<SDL_Surface*> sdlSprites;
    for (int i = 0; i < 16; ++i) {
        IDirectDrawSurface4* s = machine().surface(64, 64);
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
        fillSprite(static_cast<uint16_t*>(d.lpSurface), d.lPitch / 2, i, scattered);
        s->Unlock(nullptr);
        DDCOLORKEY key{1, 1};
        s->SetColorKey(DDCKEY_SRCBLT, &key);
        sprites.push_back(s);
        SDL_Surface* t = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 16, SDL_PIXELFORMAT_RGB565);
        fillSprite(static_cast<uint16_t*>(t->pixels), t->pitch / 2, i, scattered);
        if (keyed) {
            SDL_SetColorKey(t, SDL_TRUE, 1);
            SDL_SetSurfaceRLE(t, 1);
        }
        sdlSprites.push_back(t);
    }
    std::mt19937 random(7);
    std::vector<std::pair<int, int>> at(4096);
    for (auto& p : at)
        p = {static_cast<int>(random() % 576), static_cast<int>(random() % 416)};
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours = secondsPer(4096, [&](int i) {
            screen->BltFast(static_cast<DWORD>(at[i].first), static_cast<DWORD>(at[i].second), sprites[i % 16],
                nullptr, DDBLTFAST_WAIT | (keyed ? DDBLTFAST_SRCCOLORKEY : 0));
        });
        peer = secondsPer(4096, [&](int i) {
            SDL_Rect r{at[i].first, at[i].second, 64, 64};
            SDL_BlitSurface(sdlSprites[i % 16], nullptr, sdlScreen, &r);
        });
    }
    state.counters["ours/SDL"] = peer / ours;
    for (auto* s : sprites)
        s->Release();
    for (auto* t : sdlSprites)
        SDL_FreeSurface(t);
    SDL_FreeSurface(sdlScreen);
    screen->Release();
}

void Stretch(benchmark::State& state)
{
    IDirectDrawSurface4* small = machine().surface(320, 240);
    IDirectDrawSurface4* big = machine().surface(640, 480);
    SDL_Surface* a = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* b = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours = secondsPer(100, [&](int) { big->Blt(nullptr, small, nullptr, DDBLT_WAIT, nullptr); });
        peer = secondsPer(100, [&](int) { SDL_BlitScaled(a, nullptr, b, nullptr); });
    }
    state.counters["ours/SDL_BlitScaled"] = peer / ours;
    small->Release();
    big->Release();
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
}

}  // namespace

BENCHMARK(Fill)->Iterations(5);
BENCHMARK(Copy)->Iterations(5);
BENCHMARK(Sprites)->Args({0, 0})->Args({1, 0})->Args({1, 1})->ArgNames({"keyed", "scattered"})->Iterations(5);
BENCHMARK(Stretch)->Iterations(5);
BENCHMARK_MAIN();
