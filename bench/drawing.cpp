// 2D drawing side by side with SDL2's software surfaces and with memset/memcpy of the same
// bytes (64-byte aligned, like our surfaces), on 640 x 480 16-bit surfaces: fills, opaque copies
// of the whole surface and of 64 x 64 sprites from 16 sources, colour-keyed sprites (transparent
// pixels as one solid area and hashed, over 16 different sprites), scaling at five scales, and
// the rates of spans, lines, blend and rotation. The comparisons run in alternating rounds
// (bench/SideBySide.h): ours/peer is the peer's time over ours, the median of the rounds.
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestSeam.h"
#include "gfx2d/LineClip.h"
#include "platform/ddraw.h"
#include "platform/testing.h"

namespace {

constexpr int W = 640, H = 480;
constexpr int kSprite = 64;
// transparentAt spreads its discs over a grid of 4 by 4 places indexed by n, so 16 sprites fill
// that grid exactly. The 1024 positions of spritePositions also divide evenly by 16, so each
// sprite is drawn 64 times per pass.
constexpr int kSprites = 16;
constexpr uint16_t kKey = 0xF81F;

// Our surfaces: the DirectDraw stand-in on the virtual machine, each wrapped in a Bitmap.
class Ours {
public:
    // The virtual machine has to be selected before DirectDrawCreate so that the object comes from
    // it. QueryInterface gives directDraw its own reference, so the first interface can be
    // released at once. The cooperative level is set before make() creates surfaces, the order
    // DirectDraw asks for.
    Ours()
    {
        platform::testing::useVirtualMachine();
        IDirectDraw* first = nullptr;
        DirectDrawCreate(nullptr, &first, nullptr);
        first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw));
        first->Release();
        directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    }
    ~Ours() { directDraw->Release(); }

    std::unique_ptr<Bitmap> make(int w, int h)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = DDSURFACEDESC2_SIZE;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = DWORD(w);
        desc.dwHeight = DWORD(h);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = 16;
        desc.ddpfPixelFormat.dwRBitMask = 0xF800;
        desc.ddpfPixelFormat.dwGBitMask = 0x07E0;
        desc.ddpfPixelFormat.dwBBitMask = 0x001F;
        IDirectDrawSurface4* surface = nullptr;
        // Callers use the returned bitmap without a null check, so a failed creation ends the
        // program here.
        if (directDraw->CreateSurface(&desc, &surface, nullptr) != DD_OK)
            std::abort();
        return std::make_unique<SurfaceBitmap>(surface, 1);
    }

private:
    IDirectDraw4* directDraw = nullptr;
};

// Built on the first call and destroyed at exit. The bitmaps made through it are locals of the
// functions that use them, so they are gone before the destructor releases directDraw.
Ours& ours()
{
    static Ours machine;
    return machine;
}

struct SdlSurface {
    SDL_Surface* s;
    SdlSurface(int w, int h)
        : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565))
    {
    }
    ~SdlSurface() { SDL_FreeSurface(s); }
    uint16_t* row(int y)
    {
        // SDL's pitch counts bytes and may exceed two bytes per pixel times the width, so the step
        // to row y is taken on a byte pointer before the cast to pixels.
        return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    }
};

// Rows are written between lock and unlock. This overload and the one for SdlSurface take the same
// value(x, y), cut to 16 bits, so passing one function to both gives the two sides identical
// pixels.
template <class F> void paint(Bitmap& b, F value)
{
    b.lock(1, 0);
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
            b.getRow(y)[x] = uint16_t(value(x, y));
    b.unlock();
}

template <class F> void paint(SdlSurface& s, F value)
{
    for (int y = 0; y < s.s->h; ++y)
        for (int x = 0; x < s.s->w; ++x)
            s.row(y)[x] = uint16_t(value(x, y));
}

// The OR sets the lowest red bit and the lowest green bit. kKey has no green at all, so noise can
// never produce it, and a keyed sprite is transparent only where kKey was written on purpose.
// Position (0, 0) gives 0x0820, and (1, 0) gives 7919, which is 0x1EEF and already has both bits.
uint16_t noise(int x, int y) { return uint16_t((x * 7919 + y * 104729 + (x * y) * 31) & 0xFFFF) | 0x0820; }

// A buffer of `bytes` at a 64-byte boundary, as our surfaces' pixels are.
struct AlignedBytes {
    // aligned_alloc wants a size that is a multiple of the alignment, so the allocation is rounded
    // up while size keeps the requested count. 100 bytes allocate 128; a whole 640 x 480 surface,
    // 614400 bytes, is already a multiple of 64.
    explicit AlignedBytes(size_t bytes)
        : size(bytes)
        , data(static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)))
    {
    }
    ~AlignedBytes() { std::free(data); }
    // The destructor frees data, so a copy would free the same block twice.
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;
    size_t size;
    uint8_t* data;
};

volatile uint8_t sink = 0;  // keeps the peers' plain memory work from being optimised away

constexpr int rounds = 9;

// ---- Comparisons ----------------------------------------------------------------------------

std::vector<SDL_Point> spritePositions()
{
    // The fixed seed gives the opaque and the keyed comparisons the same positions. x runs from
    // -32 to 608 and y from -32 to 448, both ends included, so a sprite hangs at most half outside
    // on each axis and clipping is part of the measured work.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> x(-kSprite / 2, W - kSprite / 2), y(-kSprite / 2, H - kSprite / 2);
    std::vector<SDL_Point> at(1024);
    for (auto& p : at)
        p = {x(rng), y(rng)};
    return at;
}

// Sprite n with half of its pixels transparent: as one solid area (a disc of half the area,
// placed differently per sprite) or scattered by a hash of the position.
bool transparentAt(int n, int x, int y, bool solid)
{
    if (solid) {
        // The full disc covers pi * r2 = 2048 pixels, half of 64 x 64, with a radius of about
        // 25.5, before the sprite's edges cut any of it. Centres step by 8 from 20 to 44 on each
        // axis: n = 5 gives (28, 28).
        double cx = 20 + (n % 4) * 8, cy = 20 + (n / 4) * 8, r2 = kSprite * kSprite / (2 * 3.14159265);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r2;
    }
    uint32_t h = uint32_t(n * 2654435761u) ^ uint32_t(x * 40503u) ^ uint32_t(y * 2246822519u);
    // Only bit 0 is returned, and multiplication carries upwards only. All the multipliers are
    // odd, so without the two shifts that bit would be the parity of n, x and y, a plain
    // checkerboard; the shifts bring higher bits down into it.
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h & 1;
}

void compareFills()
{
    auto b = ours().make(W, H);
    SdlSurface peer(W, H);
    AlignedBytes bytes(size_t(W) * H * 2);
    auto memsetPeer = [&] {
        std::memset(bytes.data, 0x12, bytes.size);
        sink = sink + bytes.data[bytes.size / 2];
    };
    // fillRect runs between lock and unlock, as hLine and line do further down, while clear is
    // timed on the unlocked bitmap. The corners passed to fillRect are inclusive, hence W - 1 and
    // H - 1.
    b->lock(1, 1);
    bench::report("fillRect of the whole surface vs memset",
        bench::compare(
            rounds, 200, [&] { b->fillRect(0, 0, W - 1, H - 1, 0x1234); }, memsetPeer),
        0.9);
    bench::report("fillRect of the whole surface vs SDL_FillRect",
        bench::compare(
            rounds, 200, [&] { b->fillRect(0, 0, W - 1, H - 1, 0x1234); },
            [&] { SDL_FillRect(peer.s, nullptr, 0x1234); }),
        0);
    b->unlock();
    bench::report("clear vs memset",
        bench::compare(
            rounds, 200, [&] { b->clear(0x1234); }, memsetPeer),
        0.9);
}

void compareCopies()
{
    auto src = ours().make(W, H), dst = ours().make(W, H);
    paint(*src, noise);
    SdlSurface ps(W, H), pd(W, H);
    paint(ps, noise);
    AlignedBytes a(size_t(W) * H * 2), c(size_t(W) * H * 2);
    // aligned_alloc leaves the block unset, so the source is written once before it is copied
    // from. This also brings its memory pages in before the timing starts.
    std::memset(a.data, 0x5a, a.size);
    bench::report("opaque blit of the whole surface vs memcpy",
        bench::compare(
            rounds, 200, [&] { dst->blit(src.get(), 0, 0, 0, 0, -1, -1, 0); },
            [&] {
                std::memcpy(c.data, a.data, a.size);
                sink = sink + c.data[c.size / 2];
            }),
        0.9);
    bench::report("opaque blit of the whole surface vs SDL_BlitSurface",
        bench::compare(
            rounds, 200, [&] { dst->blit(src.get(), 0, 0, 0, 0, -1, -1, 0); },
            [&] { SDL_BlitSurface(ps.s, nullptr, pd.s, nullptr); }),
        0);
}

void compareSprites()
{
    auto dst = ours().make(W, H);
    SdlSurface pd(W, H);
    std::vector<std::unique_ptr<Bitmap>> mine;
    std::vector<std::unique_ptr<SdlSurface>> theirs;
    for (int n = 0; n < kSprites; ++n) {
        // Shifting the noise by n gives every sprite its own picture, and the same function paints
        // both sides' copy.
        auto value = [n](int x, int y) { return noise(x + 7 * n, y + 3 * n); };
        mine.push_back(ours().make(kSprite, kSprite));
        paint(*mine.back(), value);
        theirs.push_back(std::make_unique<SdlSurface>(kSprite, kSprite));
        paint(*theirs.back(), value);
    }
    const auto at = spritePositions();
    bench::report("opaque 64 x 64 sprites from 16 sources vs SDL_BlitSurface",
        bench::compare(
            rounds, 20,
            [&] {
                for (size_t i = 0; i < at.size(); ++i)
                    dst->blit(mine[i % kSprites].get(), at[i].x, at[i].y, 0, 0, -1, -1, 0);
            },
            [&] {
                for (size_t i = 0; i < at.size(); ++i) {
                    // SDL_BlitSurface writes the clipped rectangle back, so it needs a fresh one
                    // for each blit: a sprite at x = -10 comes back with x = 0 and w = 54. The
                    // width and height passed in are ignored.
                    SDL_Rect r{at[i].x, at[i].y, 0, 0};
                    SDL_BlitSurface(theirs[i % kSprites]->s, nullptr, pd.s, &r);
                }
            }),
        2.0);
}

void compareKeyedSprites(bool solid)
{
    auto dst = ours().make(W, H);
    SdlSurface pd(W, H);
    std::vector<std::unique_ptr<Bitmap>> mine;
    std::vector<std::unique_ptr<SdlSurface>> rle, plain;
    for (int n = 0; n < kSprites; ++n) {
        auto value = [&](int x, int y) { return transparentAt(n, x, y, solid) ? kKey : noise(x + n, y); };
        mine.push_back(ours().make(kSprite, kSprite));
        mine.back()->setColorKey(kKey);
        paint(*mine.back(), value);
        // RLE is a property of the surface, so SDL gets two copies of each sprite. Painting comes
        // first because SDL encodes the pixels at the first blit, and after that they may only be
        // touched under SDL_LockSurface.
        for (bool accel : {true, false}) {
            auto s = std::make_unique<SdlSurface>(kSprite, kSprite);
            paint(*s, value);
            SDL_SetColorKey(s->s, SDL_TRUE, kKey);
            SDL_SetSurfaceRLE(s->s, accel ? 1 : 0);
            (accel ? rle : plain).push_back(std::move(s));
        }
    }
    const auto at = spritePositions();
    auto ourBlits = [&] {
        for (size_t i = 0; i < at.size(); ++i)
            dst->blit(mine[i % kSprites].get(), at[i].x, at[i].y, 0, 0, -1, -1, 1);
    };
    // The returned closure outlives this call, but its sprites still refers to rle or plain, which
    // live until the function ends. Taking the vector by value would leave the closure with a
    // dangling reference.
    auto peer = [&](std::vector<std::unique_ptr<SdlSurface>>& sprites) {
        return [&] {
            for (size_t i = 0; i < at.size(); ++i) {
                SDL_Rect r{at[i].x, at[i].y, 0, 0};
                SDL_BlitSurface(sprites[i % kSprites]->s, nullptr, pd.s, &r);
            }
        };
    };
    const char* kind = solid ? "solid" : "hashed";
    bench::report(std::string("keyed sprites, ") + kind + " transparency, vs SDL with RLE",
        bench::compare(rounds, 20, ourBlits, peer(rle)), 1.0);
    bench::report(std::string("keyed sprites, ") + kind + " transparency, vs SDL without RLE",
        bench::compare(rounds, 20, ourBlits, peer(plain)), 1.0);
}

// Scaling a source to 640 x 480 from the size that makes the scale.
void compareStretch(double scale)
{
    // The size is cut to whole pixels, so the real scale can differ slightly from the one asked
    // for: 1.875 gives 341 x 256 and 3.0 gives 213 x 160. A scale of 0.5 gives 1280 x 960, the
    // shrinking case.
    int sw = int(W / scale), sh = int(H / scale);
    auto src = ours().make(sw, sh), dst = ours().make(W, H);
    paint(*src, noise);
    SdlSurface ps(sw, sh), pd(W, H);
    paint(ps, noise);
    Rect whole{0, 0, W - 1, H - 1};
    char what[96];
    std::snprintf(
        what, sizeof what, "stretchBlit %d x %d -> 640 x 480 (%.3gx) vs SDL_BlitScaled", sw, sh, scale);
    bench::report(what,
        bench::compare(
            rounds, 50, [&] { dst->stretchBlit(&whole, src.get(), nullptr, 0); },
            [&] { SDL_BlitScaled(ps.s, nullptr, pd.s, nullptr); }),
        1.2);
}

// ---- Software drawing: rates ----------------------------------------------------------------

void HLine(benchmark::State& state)
{
    auto b = ours().make(W, H);
    b->lock(1, 1);
    // Google Benchmark may call the function several times with growing iteration counts; the
    // fixed seed makes every call draw the same spans.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, W - 1), y(0, H - 1);
    struct Span {
        int y, x1, x2;
    };
    std::vector<Span> spans(4096);
    long long pixels = 0;
    for (auto& s : spans) {
        s = {y(rng), x(rng), x(rng)};
        // The ends are drawn independently, so x1 may lie right of x2, and both end pixels count:
        // 10 to 4 is 7 pixels. The sum is for one pass over the spans and is multiplied by the
        // iterations afterwards.
        pixels += std::abs(s.x2 - s.x1) + 1;
    }
    for (auto _ : state)
        for (const Span& s : spans)
            b->hLine(s.y, s.x1, s.x2, 0x5A5A);
    state.counters["Mpixel/s"]
        = benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    b->unlock();
}

void Line(benchmark::State& state)
{
    auto b = ours().make(W, H);
    b->lock(1, 1);
    std::mt19937 rng(9);
    // End points reach up to 100 pixels outside the surface, so line also has to clip.
    std::uniform_int_distribution<int> x(-100, W + 100), y(-100, H + 100);
    struct Segment {
        int x1, y1, x2, y2;
    };
    std::vector<Segment> lines(4096);
    for (auto& l : lines)
        l = {x(rng), y(rng), x(rng), y(rng)};
    // Pixels drawn: the clipped length of each line.
    long long pixels = 0;
    for (const auto& l : lines) {
        // clipLine moves the end points in place, so it works on copies and the timed loop still
        // gets the unclipped lines. A line that misses the surface adds nothing; otherwise there
        // is one pixel per step of the longer axis, so (0, 0) to (10, 4) counts 11.
        int x1 = l.x1, y1 = l.y1, x2 = l.x2, y2 = l.y2;
        if (clipLine(x1, y1, x2, y2, Rect{0, 0, W - 1, H - 1}))
            pixels += std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1;
    }
    for (auto _ : state)
        for (const auto& l : lines)
            b->line(l.x1, l.y1, l.x2, l.y2, 0x1234);
    state.counters["Mpixel/s"]
        = benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    b->unlock();
}

void Blend(benchmark::State& state)
{
    auto src = ours().make(W, H), dst = ours().make(W, H);
    paint(*src, noise);
    // Swapping x and y makes the destination differ from the source. It is not repainted between
    // iterations, so each blend starts from what the last one left.
    paint(*dst, [](int x, int y) { return noise(y, x); });
    for (auto _ : state)
        dst->blend(src.get(), 0, 0, 0.5f, 0.5f);
    state.counters["Mpixel/s"]
        = benchmark::Counter(double(W) * H * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void Rotate(benchmark::State& state)
{
    // The angle comes from the Arg values at the registration below, one run for each. The rate
    // counts all 307200 destination pixels whatever the angle.
    const int degrees = int(state.range(0));
    auto src = ours().make(W, H), dst = ours().make(W, H);
    paint(*src, noise);
    for (auto _ : state)
        dst->rotate(src.get(), degrees);
    state.counters["Mpixel/s"]
        = benchmark::Counter(double(W) * H * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void Mirror(benchmark::State& state)
{
    auto src = ours().make(W, H), dst = ours().make(W, H);
    paint(*src, noise);
    for (auto _ : state)
        dst->mirrorHorizontal(src.get());
    state.counters["Mpixel/s"]
        = benchmark::Counter(double(W) * H * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void StretchFromHalving(benchmark::State& state)
{
    auto src = ours().make(W, H), dst = ours().make(W / 2, H / 2);
    paint(*src, noise);
    for (auto _ : state)
        dst->stretchFrom(src.get(), nullptr);
    // The rate counts the 320 x 240 pixels written, not the four times as many in the source.
    state.counters["Mpixel/s"] = benchmark::Counter(
        double(W / 2) * (H / 2) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(HLine);
BENCHMARK(Line);
BENCHMARK(Blend);
BENCHMARK(Rotate)->Arg(90)->Arg(180)->Arg(45);
BENCHMARK(Mirror);
BENCHMARK(StretchFromHalving);

int main(int argc, char** argv)
{
    std::printf(
        "drawing: 640 x 480 16-bit surfaces; ours/peer is the peer's time over ours, median of %d rounds "
        "(range)\n",
        rounds);
    compareFills();
    compareCopies();
    compareSprites();
    compareKeyedSprites(true);
    compareKeyedSprites(false);
    for (double scale : {0.5, 1.25, 1.875, 2.0, 3.0})
        compareStretch(scale);
    std::printf("drawing: rates of our own operations\n");
    std::fflush(stdout);
    // The library reads its options only now, so a benchmark filter affects the rates but not the
    // comparisons above, and an unknown argument returns 1 after those have already run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
