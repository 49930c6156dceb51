// Text side by side with SDL2_ttf: drawText of an 80-character line with the default font
// ("Arial", 10 points) onto a 640 x 480 bitmap, against TTF_RenderText_Solid of the same line in
// Liberation Sans at 13 pixels blitted onto an RGB565 surface of the same size, in the same
// iterations; and the time newFont takes to render the default font. Ratios are our rate over
// the peer's (above 1: we are faster).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/testing.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"
#include "torvik/Font.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int W = 640, H = 480;
constexpr const char* line
    = "The quick brown fox jumps over the lazy dog. PACK MY BOX WITH FIVE DOZEN JUGS 42";
constexpr int lineLength = 80;
constexpr double target = 2.0;

double textRatio = 0;
double creationMs = 0;
double firstCreationMs = 0;

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The library on the virtual machine: a console with a window screen, as a program has it.
Console* console()
{
    static Console* made = [] {
        platform::testing::useVirtualMachine();
        platform::testing::setDesktop(1024, 768, 16);
        Console* c = newConsole(nullptr, SW_SHOW, W, H, 0, reinterpret_cast<void*>(&windowProc), 0);
        if (!c || !c->getScreen())
            std::abort();
        return c;
    }();
    return made;
}

// The file fontconfig gives for a family, as the GDI stand-in resolves "Arial".
std::string fontFile(const char* family)
{
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

void DrawTextLine(benchmark::State& state)
{
    console();
    Font* font = newFont("Arial", 10, 0);
    Drawable* surface = newBitmap(W, H, 1);
    if (!font || !surface || surface->getLastResult() != 0)
        std::abort();
    surface->clear(0);

    if (TTF_Init() != 0)
        std::abort();
    TTF_Font* peerFont = TTF_OpenFont(fontFile("Liberation Sans").c_str(), 13);
    SDL_Surface* peerSurface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 16, SDL_PIXELFORMAT_RGB565);
    if (!peerFont || !peerSurface)
        std::abort();
    const SDL_Color white{255, 255, 255, 255};

    double ours = 0, peer = 0;
    int y = 0;
    for (auto _ : state) {
        y = (y + 17) % (H - 20);
        auto start = Clock::now();
        benchmark::DoNotOptimize(font->drawText(surface, line, 0, y, 1));
        auto middle = Clock::now();
        SDL_Surface* rendered = TTF_RenderText_Solid(peerFont, line, white);
        SDL_Rect at{0, y, 0, 0};
        SDL_BlitSurface(rendered, nullptr, peerSurface, &at);
        SDL_FreeSurface(rendered);
        auto end = Clock::now();
        const double t = std::chrono::duration<double>(middle - start).count();
        ours += t;
        peer += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(t);
    }
    const double chars = double(lineLength) * double(state.iterations());
    state.counters["Mchar/s"] = benchmark::Counter(chars / ours / 1e6);
    state.counters["SDL_ttf Mchar/s"] = benchmark::Counter(chars / peer / 1e6);
    textRatio = peer / ours;
    state.counters["ours/SDL_ttf"] = benchmark::Counter(textRatio);

    SDL_FreeSurface(peerSurface);
    TTF_CloseFont(peerFont);
    TTF_Quit();
    surface->release();
    font->release();
}

void NewDefaultFont(benchmark::State& state)
{
    console();
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        Font* font = newFont("Arial", 10, 0);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!font)
            std::abort();
        font->release();
    }
    creationMs = seconds / double(state.iterations()) * 1e3;
    state.counters["ms per font"] = benchmark::Counter(creationMs);
}

}  // namespace

BENCHMARK(DrawTextLine)->UseManualTime();
BENCHMARK(NewDefaultFont)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The first font also loads the typeface; later ones find it loaded.
    console();
    auto start = Clock::now();
    Font* first = newFont("Arial", 10, 0);
    firstCreationMs = std::chrono::duration<double>(Clock::now() - start).count() * 1e3;
    if (!first)
        return 1;
    first->release();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-44s %8s %8s\n", "ours / peer (rates)", "ratio", "target");
    if (textRatio > 0)
        std::printf("%-44s %8.2f %7.1fx %s\n", "drawText 80 chars / SDL_ttf Solid + blit", textRatio, target,
            textRatio >= target ? "met" : "MISSED");
    std::printf("%-44s %8.2f ms\n", "newFont(\"Arial\", 10, 0), first", firstCreationMs);
    if (creationMs > 0)
        std::printf("%-44s %8.2f ms\n", "newFont(\"Arial\", 10, 0), typeface loaded", creationMs);
    if (getConsole())
        DestroyConsole(getConsole());
    return 0;
}
