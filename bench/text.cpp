// Text side by side with SDL2_ttf in alternating rounds (bench/SideBySide.h): drawText of an
// 80-character line with the default font ("Arial", 10 points) onto a 640 x 480 bitmap, against
// TTF_RenderText_Solid of the same line in Liberation Sans at 13 pixels blitted onto an RGB565
// surface of the same size; and the time newFont takes to render the default font, the first
// time and once its typeface is loaded.
#include "SideBySide.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/testing.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"
#include "torvik/Font.h"

namespace {

constexpr int W = 640, H = 480;
constexpr const char* line
    = "The quick brown fox jumps over the lazy dog. PACK MY BOX WITH FIVE DOZEN JUGS 42";
constexpr double goal = 2.0;
constexpr int rounds = 9;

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

void drawTextLine()
{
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

    int ourY = 0, peerY = 0;
    bench::report("drawText of 80 characters vs SDL_ttf Solid + blit",
        bench::compare(
            rounds, 2000,
            [&] {
                ourY = (ourY + 17) % (H - 20);
                font->drawText(surface, line, 0, ourY, 1);
            },
            [&] {
                peerY = (peerY + 17) % (H - 20);
                SDL_Surface* rendered = TTF_RenderText_Solid(peerFont, line, white);
                SDL_Rect at{0, peerY, 0, 0};
                SDL_BlitSurface(rendered, nullptr, peerSurface, &at);
                SDL_FreeSurface(rendered);
            }),
        goal);

    SDL_FreeSurface(peerSurface);
    TTF_CloseFont(peerFont);
    TTF_Quit();
    surface->release();
    font->release();
}

// Milliseconds newFont takes for the default font.
double newDefaultFont()
{
    Font* font = nullptr;
    double seconds = bench::secondsOf([&] { font = newFont("Arial", 10, 0); });
    if (!font)
        std::abort();
    font->release();
    return seconds * 1e3;
}

}  // namespace

int main()
{
    std::printf("text: ours/peer is the peer's time over ours, median of %d rounds (range)\n", rounds);
    console();
    // The first font also loads the typeface; later ones find it loaded.
    std::printf("  %-58s %.2f ms\n", "newFont(\"Arial\", 10, 0), first", newDefaultFont());
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r)
        times.push_back(newDefaultFont());
    std::printf("  %-58s %.2f ms (%.2f-%.2f)\n", "newFont(\"Arial\", 10, 0), typeface loaded",
        bench::medianOf(times), *std::min_element(times.begin(), times.end()),
        *std::max_element(times.begin(), times.end()));
    drawTextLine();
    if (getConsole())
        DestroyConsole(getConsole());
    return 0;
}
