// The blitter's paths on 640 × 480 16-bit surfaces beside memset/memcpy of 64-byte aligned
// buffers (full-surface fill and copy) and SDL2's software surfaces (sprites, keyed sprites with
// a solid and a hashed transparent half, scaling), in alternating rounds (bench/SideBySide.h).
#include "platform/ddraw.h"
#include "platform/testing.h"

#include "SideBySide.h"
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// One DirectDraw object on the virtual machine, shared by all the comparisons. The constructor
// switches to the virtual machine before it calls DirectDrawCreate, so that the object is made
// there.
struct Machine {
    IDirectDraw4* dd = nullptr;
    Machine()
    {
        platform::testing::useVirtualMachine();
        IDirectDraw* first = nullptr;
        DirectDrawCreate(nullptr, &first, nullptr);
        // QueryInterface takes a reference of its own for dd, so the first interface can be
        // released straight after.
        first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd));
        first->Release();
        dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    }
    // Gives an off-screen surface in system memory. No pixel format is asked for, so the surface
    // takes the display's. The caller owns the reference and must Release it.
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

// Built by the first call, so the virtual machine is set up before any surface is asked for; later
// calls return the same object.
Machine& machine()
{
    static Machine m;
    return m;
}

constexpr int rounds = 9;
volatile uint8_t sink = 0;  // keeps the peers' plain memory work from being optimised away

// A buffer of `bytes` at a 64-byte boundary, as the stand-in's surface memory is.
struct AlignedBytes {
    // aligned_alloc wants a size that is a multiple of the alignment, so the allocation is rounded
    // up: 100 bytes become 128, while size stays 100. The memset also touches the pages before any
    // timing starts.
    explicit AlignedBytes(size_t bytes)
        : size(bytes)
        , data(static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)))
    {
        std::memset(data, 0x5a, size);
    }
    ~AlignedBytes() { std::free(data); }
    // The destructor frees data, so a copy would free the same block twice.
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;
    size_t size;
    uint8_t* data;
};

// Sprites with half their pixels transparent: a solid half, or scattered by a hash of the
// position (not a regular pattern, which favours run-length coding).
void fillSprite(uint16_t* p, int pitchPixels, int index, bool scattered)
{
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // All three multipliers are odd, so the lowest bit here is just the parity of index +
            // x + y, a checkerboard. The shifts and the multiplication below bring higher bits
            // down into it before it is tested.
            uint32_t h = uint32_t(index * 2654435761u) ^ uint32_t(x * 40503u) ^ uint32_t(y * 2246822519u);
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            bool clear = scattered ? (h & 1) != 0 : (x < 32);
            // 1 is the transparent colour. Opaque pixels run from 0x1000 to 0x13FF for indexes 0
            // to 15, so none can match it: index 2 at x = 40 gives 4096 + 128 + 40 = 4264.
            p[y * pitchPixels + x] = clear ? 1 : static_cast<uint16_t>(0x1000 + index * 64 + x);
        }
}

void compareFillAndCopy()
{
    IDirectDrawSurface4* s = machine().surface(640, 480);
    IDirectDrawSurface4* b = machine().surface(640, 480);
    AlignedBytes raw(640 * 480 * 2), other(640 * 480 * 2);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x1234;
    bench::report("colour fill of the whole surface vs memset",
        bench::compare(
            rounds, 200, [&] { s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx); },
            [&] {
                std::memset(raw.data, 0x12, raw.size);
                // Reading a byte back into the volatile sink makes the result of the memset count
                // as used.
                sink = sink + raw.data[raw.size / 2];
            }),
        0.9);
    bench::report("copy of the whole surface vs memcpy",
        bench::compare(
            rounds, 200, [&] { b->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT); },
            [&] {
                std::memcpy(other.data, raw.data, raw.size);
                sink = sink + other.data[other.size / 2];
            }),
        0.9);
    s->Release();
    b->Release();
}

void compareSprites(bool keyed, bool scattered)
{
    IDirectDrawSurface4* screen = machine().surface(640, 480);
    std::vector<IDirectDrawSurface4*> sprites;
    SDL_Surface* sdlScreen = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
    std::vector<SDL_Surface*> sdlSprites;
    for (int i = 0; i < 16; ++i) {
        IDirectDrawSurface4* s = machine().surface(64, 64);
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
        // lPitch is in bytes and fillSprite steps in 16-bit pixels, hence the halving. The pointer
        // is valid only until Unlock.
        fillSprite(static_cast<uint16_t*>(d.lpSurface), d.lPitch / 2, i, scattered);
        s->Unlock(nullptr);
        DDCOLORKEY key{1, 1};
        // The key is set even for opaque runs, because BltFast heeds it only when given
        // DDBLTFAST_SRCCOLORKEY. An SDL key applies to every blit from its surface, so that one is
        // set only when keyed.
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
    // A fixed seed gives the same positions in every run, and both sides draw from the same list.
    std::mt19937 random(7);
    std::vector<std::pair<int, int>> at(4096);
    // 576 is 640 - 64 and 416 is 480 - 64, so each sprite lies wholly on the screen. BltFast does
    // not clip; it would refuse one that crossed the edge.
    for (auto& p : at)
        p = {static_cast<int>(random() % 576), static_cast<int>(random() % 416)};
    const char* what = !keyed ? "opaque 64 x 64 sprites from 16 sources vs SDL"
        : scattered           ? "keyed sprites, hashed transparency, vs SDL's RLE"
                              : "keyed sprites, solid transparency, vs SDL's RLE";
    bench::report(what,
        bench::compare(
            rounds, 2,
            [&] {
                for (size_t i = 0; i < at.size(); ++i)
                    screen->BltFast(static_cast<DWORD>(at[i].first), static_cast<DWORD>(at[i].second),
                        sprites[i % 16], nullptr, DDBLTFAST_WAIT | (keyed ? DDBLTFAST_SRCCOLORKEY : 0));
            },
            [&] {
                for (size_t i = 0; i < at.size(); ++i) {
                    // Made anew for each sprite, since SDL_BlitSurface writes the clipped
                    // rectangle back into it.
                    SDL_Rect r{at[i].first, at[i].second, 64, 64};
                    SDL_BlitSurface(sdlSprites[i % 16], nullptr, sdlScreen, &r);
                }
            }),
        keyed ? 1.0 : 2.0);
    for (auto* s : sprites)
        s->Release();
    for (auto* t : sdlSprites)
        SDL_FreeSurface(t);
    SDL_FreeSurface(sdlScreen);
    screen->Release();
}

void compareStretch()
{
    IDirectDrawSurface4* small = machine().surface(320, 240);
    IDirectDrawSurface4* big = machine().surface(640, 480);
    SDL_Surface* a = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* b = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
    // Null rectangles mean the whole of both surfaces, so each side doubles the picture in both
    // directions without converting the pixel format.
    bench::report("stretch 320 x 240 -> 640 x 480 vs SDL_BlitScaled",
        bench::compare(
            rounds, 100, [&] { big->Blt(nullptr, small, nullptr, DDBLT_WAIT, nullptr); },
            [&] { SDL_BlitScaled(a, nullptr, b, nullptr); }),
        1.2);
    small->Release();
    big->Release();
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
}

}  // namespace

int main()
{
    std::printf("surfaces: the stand-in's blits; ours/peer is the peer's time over ours, median of %d rounds "
                "(range)\n",
        rounds);
    compareFillAndCopy();
    // The opaque run comes first; the two keyed runs then differ only in how the transparent half
    // is laid out.
    compareSprites(false, false);
    compareSprites(true, false);
    compareSprites(true, true);
    compareStretch();
    return 0;
}
