// 2D drawing side by side with SDL2's software surfaces and with memset/memcpy of the same
// bytes, on 640 x 480 16-bit surfaces: fills, opaque copies of the whole surface and of 64 x 64
// sprites, colour-keyed sprites (transparent pixels as one solid area and scattered, over 16
// different sprites), scaling 320 x 240 to 640 x 480, and the rates of spans, lines, blend and
// rotation. Each benchmark runs ours and the peers in the same iterations and reports
// "ours/<peer>" as the ratio of our rate to the peer's (above 1: we are faster).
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

using Clock = std::chrono::steady_clock;

constexpr int W = 640, H = 480;
constexpr int kSprite = 64;
constexpr int kSprites = 16;
constexpr uint16_t kKey = 0xF81F;

template <typename Work> double secondsOf(Work&& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Our surfaces: the DirectDraw stand-in on the virtual machine, each wrapped in a Bitmap.
class Ours {
public:
    Ours()
    {
        platform::testing::useVirtualMachine();
        IDirectDraw* first = nullptr;
        DirectDrawCreate(nullptr, &first, nullptr);
        first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd_));
        first->Release();
        dd_->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    }
    ~Ours() { dd_->Release(); }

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
        if (dd_->CreateSurface(&desc, &surface, nullptr) != DD_OK)
            std::abort();
        return std::make_unique<SurfaceBitmap>(surface, 1);
    }

private:
    IDirectDraw4* dd_ = nullptr;
};

Ours& ours()
{
    static Ours machine;
    return machine;
}

struct SdlSurface {
    SDL_Surface* s;
    SdlSurface(int w, int h) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565)) {}
    ~SdlSurface() { SDL_FreeSurface(s); }
    uint16_t* row(int y) { return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch); }
};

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

uint16_t noise(int x, int y) { return uint16_t((x * 7919 + y * 104729 + (x * y) * 31) & 0xFFFF) | 0x0820; }

// The last ratio measured for each benchmark and peer, for the summary after the run.
std::map<std::string, double>& ratios()
{
    static std::map<std::string, double> measured;
    return measured;
}

// Runs `ours` and each peer once per iteration; the counters give ours/<peer> as a rate ratio.
struct Peer {
    const char* name;
    std::function<void()> work;
};
void sideBySide(benchmark::State& state, const char* name, const std::function<void()>& mine,
    const std::vector<Peer>& peers, double itemsPerRun)
{
    double ourSeconds = 0;
    std::vector<double> peerSeconds(peers.size());
    for (auto _ : state) {
        double t = secondsOf(mine);
        ourSeconds += t;
        for (size_t i = 0; i < peers.size(); ++i)
            peerSeconds[i] += secondsOf(peers[i].work);
        state.SetIterationTime(t);
    }
    state.SetItemsProcessed(int64_t(itemsPerRun * double(state.iterations())));
    for (size_t i = 0; i < peers.size(); ++i) {
        double ratio = peerSeconds[i] / ourSeconds;
        state.counters[std::string("ours/") + peers[i].name] = benchmark::Counter(ratio);
        ratios()[std::string(name) + " " + peers[i].name] = ratio;
    }
}

// The targets, each against a peer or against the better of two peers.
struct Target {
    const char* what;
    const char* benchmark;
    std::vector<const char*> peers;
    double atLeast;
};

void printSummary()
{
    const Target targets[] = {
        {"fillRect, whole surface", "Fill", {"memset"}, 0.9},
        {"clear, whole surface", "Clear", {"memset"}, 0.9},
        {"opaque blit, whole surface", "BlitFull", {"memcpy"}, 0.9},
        {"opaque 64x64 sprites", "BlitSprites", {"SDL_BlitSurface"}, 2.0},
        {"keyed sprites, solid area", "KeyedSolid", {"SDL_RLE", "SDL_noRLE"}, 1.0},
        {"keyed sprites, scattered", "KeyedScattered", {"SDL_RLE", "SDL_noRLE"}, 1.0},
        {"stretchBlit 320x240 -> 640x480", "StretchBlit", {"SDL_BlitScaled"}, 1.2},
    };
    std::printf("\n%-34s %-28s %8s %8s\n", "ours / peer (rates)", "peer", "ratio", "target");
    for (const Target& t : targets) {
        // Against several peers the target is the best of them: the smallest ratio.
        double worst = 0;
        std::string against;
        bool found = false;
        for (const char* peer : t.peers) {
            auto it = ratios().find(std::string(t.benchmark) + " " + peer);
            if (it == ratios().end())
                continue;
            if (!found || it->second < worst) {
                worst = it->second;
                against = peer;
            }
            found = true;
        }
        if (!found)
            continue;
        std::printf("%-34s %-28s %8.2f %7.1fx %s\n", t.what, against.c_str(), worst, t.atLeast,
            worst >= t.atLeast ? "met" : "MISSED");
    }
}


// ---- Fills ----------------------------------------------------------------------------------

void Fill(benchmark::State& state)
{
    auto b = ours().make(W, H);
    SdlSurface peer(W, H);
    std::vector<uint8_t> bytes(size_t(W) * H * 2);
    uint16_t colour = 0x1234;
    b->lock(1, 1);
    sideBySide(
        state, "Fill", [&] { b->fillRect(0, 0, W - 1, H - 1, colour); },
        {{"memset", [&] { std::memset(bytes.data(), 0x12, bytes.size()); benchmark::DoNotOptimize(bytes.data()); }},
            {"SDL_FillRect", [&] { SDL_FillRect(peer.s, nullptr, colour); }}},
        double(W) * H);
    b->unlock();
}

void Clear(benchmark::State& state)
{
    auto b = ours().make(W, H);
    SdlSurface peer(W, H);
    std::vector<uint8_t> bytes(size_t(W) * H * 2);
    sideBySide(
        state, "Clear", [&] { b->clear(0x1234); },
        {{"memset", [&] { std::memset(bytes.data(), 0x12, bytes.size()); benchmark::DoNotOptimize(bytes.data()); }},
            {"SDL_FillRect", [&] { SDL_FillRect(peer.s, nullptr, 0x1234); }}},
        double(W) * H);
}

// ---- Opaque copies --------------------------------------------------------------------------

void BlitFull(benchmark::State& state)
{
    auto src = ours().make(W, H), dst = ours().make(W, H);
    paint(*src, noise);
    SdlSurface ps(W, H), pd(W, H);
    paint(ps, noise);
    std::vector<uint8_t> a(size_t(W) * H * 2), c(size_t(W) * H * 2);
    sideBySide(
        state, "BlitFull", [&] { dst->blit(src.get(), 0, 0, 0, 0, -1, -1, 0); },
        {{"memcpy", [&] { std::memcpy(c.data(), a.data(), a.size()); benchmark::DoNotOptimize(c.data()); }},
            {"SDL_BlitSurface", [&] { SDL_BlitSurface(ps.s, nullptr, pd.s, nullptr); }}},
        double(W) * H);
}

std::vector<SDL_Point> spritePositions()
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> x(-kSprite / 2, W - kSprite / 2), y(-kSprite / 2, H - kSprite / 2);
    std::vector<SDL_Point> at(1024);
    for (auto& p : at)
        p = {x(rng), y(rng)};
    return at;
}

void BlitSprites(benchmark::State& state)
{
    auto dst = ours().make(W, H);
    auto src = ours().make(kSprite, kSprite);
    paint(*src, noise);
    SdlSurface pd(W, H), ps(kSprite, kSprite);
    paint(ps, noise);
    const auto at = spritePositions();
    sideBySide(
        state, "BlitSprites",
        [&] {
            for (const SDL_Point& p : at)
                dst->blit(src.get(), p.x, p.y, 0, 0, -1, -1, 0);
        },
        {{"SDL_BlitSurface",
            [&] {
                for (const SDL_Point& p : at) {
                    SDL_Rect r{p.x, p.y, 0, 0};
                    SDL_BlitSurface(ps.s, nullptr, pd.s, &r);
                }
            }}},
        double(at.size()));
}

// ---- Colour-keyed sprites -------------------------------------------------------------------

// Sprite n with half of its pixels transparent: as one solid area (a disc of half the area,
// placed differently per sprite) or scattered at random.
bool transparentAt(int n, int x, int y, bool solid)
{
    if (solid) {
        double cx = 20 + (n % 4) * 8, cy = 20 + (n / 4) * 8, r2 = kSprite * kSprite / (2 * 3.14159265);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r2;
    }
    uint32_t h = uint32_t(n * 2654435761u) ^ uint32_t(x * 40503u) ^ uint32_t(y * 2246822519u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h & 1;
}

void KeyedSprites(benchmark::State& state, bool solid)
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
        for (bool accel : {true, false}) {
            auto s = std::make_unique<SdlSurface>(kSprite, kSprite);
            paint(*s, value);
            SDL_SetColorKey(s->s, SDL_TRUE, kKey);
            SDL_SetSurfaceRLE(s->s, accel ? 1 : 0);
            (accel ? rle : plain).push_back(std::move(s));
        }
    }
    const auto at = spritePositions();
    auto peer = [&](std::vector<std::unique_ptr<SdlSurface>>& sprites) {
        return [&] {
            for (size_t i = 0; i < at.size(); ++i) {
                SDL_Rect r{at[i].x, at[i].y, 0, 0};
                SDL_BlitSurface(sprites[i % kSprites]->s, nullptr, pd.s, &r);
            }
        };
    };
    sideBySide(
        state, solid ? "KeyedSolid" : "KeyedScattered",
        [&] {
            for (size_t i = 0; i < at.size(); ++i)
                dst->blit(mine[i % kSprites].get(), at[i].x, at[i].y, 0, 0, -1, -1, 1);
        },
        {{"SDL_RLE", peer(rle)}, {"SDL_noRLE", peer(plain)}}, double(at.size()));
}

void KeyedSolid(benchmark::State& state) { KeyedSprites(state, true); }
void KeyedScattered(benchmark::State& state) { KeyedSprites(state, false); }

// ---- Scaling --------------------------------------------------------------------------------

void StretchBlit(benchmark::State& state)
{
    auto src = ours().make(W / 2, H / 2), dst = ours().make(W, H);
    paint(*src, noise);
    SdlSurface ps(W / 2, H / 2), pd(W, H);
    paint(ps, noise);
    Rect whole{0, 0, W - 1, H - 1};
    sideBySide(
        state, "StretchBlit", [&] { dst->stretchBlit(&whole, src.get(), nullptr, 0); },
        {{"SDL_BlitScaled", [&] { SDL_BlitScaled(ps.s, nullptr, pd.s, nullptr); }}}, double(W) * H);
}

// ---- Software drawing: rates ----------------------------------------------------------------

void HLine(benchmark::State& state)
{
    auto b = ours().make(W, H);
    b->lock(1, 1);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, W - 1), y(0, H - 1);
    struct Span {
        int y, x1, x2;
    };
    std::vector<Span> spans(4096);
    long long pixels = 0;
    for (auto& s : spans) {
        s = {y(rng), x(rng), x(rng)};
        pixels += std::abs(s.x2 - s.x1) + 1;
    }
    for (auto _ : state)
        for (const Span& s : spans)
            b->hLine(s.y, s.x1, s.x2, 0x5A5A);
    state.counters["Mpixel/s"] = benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
    b->unlock();
}

void Line(benchmark::State& state)
{
    auto b = ours().make(W, H);
    b->lock(1, 1);
    std::mt19937 rng(9);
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
        int x1 = l.x1, y1 = l.y1, x2 = l.x2, y2 = l.y2;
        if (clipLine(x1, y1, x2, y2, Rect{0, 0, W - 1, H - 1}))
            pixels += std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1;
    }
    for (auto _ : state)
        for (const auto& l : lines)
            b->line(l.x1, l.y1, l.x2, l.y2, 0x1234);
    state.counters["Mpixel/s"] = benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
    b->unlock();
}

void Blend(benchmark::State& state)
{
    auto src = ours().make(W, H), dst = ours().make(W, H);
    paint(*src, noise);
    paint(*dst, [](int x, int y) { return noise(y, x); });
    for (auto _ : state)
        dst->blend(src.get(), 0, 0, 0.5f, 0.5f);
    state.counters["Mpixel/s"] = benchmark::Counter(double(W) * H * double(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}

void Rotate(benchmark::State& state)
{
    const int degrees = int(state.range(0));
    auto src = ours().make(W, H), dst = ours().make(W, H);
    paint(*src, noise);
    for (auto _ : state)
        dst->rotate(src.get(), degrees);
    state.counters["Mpixel/s"] = benchmark::Counter(double(W) * H * double(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}

void Mirror(benchmark::State& state)
{
    auto src = ours().make(W, H), dst = ours().make(W, H);
    paint(*src, noise);
    for (auto _ : state)
        dst->mirrorHorizontal(src.get());
    state.counters["Mpixel/s"] = benchmark::Counter(double(W) * H * double(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}

void StretchFromHalving(benchmark::State& state)
{
    auto src = ours().make(W, H), dst = ours().make(W / 2, H / 2);
    paint(*src, noise);
    for (auto _ : state)
        dst->stretchFrom(src.get(), nullptr);
    state.counters["Mpixel/s"] = benchmark::Counter(double(W / 2) * (H / 2) * double(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(Fill)->UseManualTime();
BENCHMARK(Clear)->UseManualTime();
BENCHMARK(BlitFull)->UseManualTime();
BENCHMARK(BlitSprites)->UseManualTime();
BENCHMARK(KeyedSolid)->UseManualTime();
BENCHMARK(KeyedScattered)->UseManualTime();
BENCHMARK(StretchBlit)->UseManualTime();
BENCHMARK(HLine);
BENCHMARK(Line);
BENCHMARK(Blend);
BENCHMARK(Rotate)->Arg(90)->Arg(180)->Arg(45);
BENCHMARK(Mirror);
BENCHMARK(StretchFromHalving);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
