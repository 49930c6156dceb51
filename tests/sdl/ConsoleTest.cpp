// The console on the real sdl backend, headless (SDL's offscreen video and disk audio): the
// window SDL made for it, and the pixels of a presented frame read back from that window.
#include "torvik/Console.h"
#include "backend/sdl/SdlHost.h"
#include "platform/host.h"
#include "torvik/Bitmaps.h"
#include "torvik/Report.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Draws four coloured quadrants and a colour-keyed sprite on the console's screen, presents the
// frame and compares single pixels of SDL's window surface with what was drawn. The window
// procedure hands each message to the default handling. Fills happen between lock and unlock, the
// blit after the unlock, and pixels are read only once the frame is presented and the message
// queue drained. Destroying the console must leave getConsole returning null.
LRESULT acceptAll(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Red, green and blue of pixel (x, y) of the window's surface.
std::vector<int> windowPixel(SDL_Window* window, int x, int y)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    // An empty vector equals no three-value colour, so a missing surface or a point past the right
    // or bottom edge fails the caller's comparison instead of reading outside the pixels. x and y
    // must not be negative.
    if (!surface || x >= surface->w || y >= surface->h)
        return {};
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return {};
    // Rows are pitch bytes apart, which may be more than width times pixel size.
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    Uint32 value = 0;
    int bytes = surface->format->BytesPerPixel;
    SDL_memcpy(&value, row + x * bytes, static_cast<size_t>(bytes));
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    Uint8 r, g, b;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return {r, g, b};
}

}  // namespace

TEST(SdlConsole, PresentedFrameReachesTheWindow)
{
    ASSERT_STREQ(platform::backendName(), "sdl");
    setDebugLevel(4);
    setWindowTitle("sdl console");
    Console* console = newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&acceptAll), 0);
    ASSERT_NE(console, nullptr) << "result " << (getConsole() ? getConsole()->getResult() : 0);
    SDL_Window* native = platform::sdl::windowOf(console->getWindow());
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(native), "sdl console");
    int w = 0, h = 0;
    SDL_GetWindowSize(native, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);

    Screen* screen = console->getScreen();
    ASSERT_EQ(screen->lock(0, 0), 0);
    // The corners name the last column and row filled: 0 to 159 and 160 to 319 together cover the
    // width of 320.
    screen->fillRect(0, 0, 159, 119, screen->makeColor(255, 0, 0));
    screen->fillRect(160, 0, 319, 119, screen->makeColor(0, 255, 0));
    screen->fillRect(0, 120, 159, 239, screen->makeColor(0, 0, 255));
    screen->fillRect(160, 120, 319, 239, screen->makeColor(255, 255, 255));
    ASSERT_EQ(screen->unlock(), 0);

    // A keyed copy of a bitmap: its key colour leaves the screen as it was.
    Drawable* sprite = newBitmap(16, 16, 0);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->clear(sprite->makeColor(255, 255, 0)), 0);
    ASSERT_EQ(sprite->lock(0, 0), 0);
    // Columns 0 to 7 get the value 1, the same value the blit below passes as its key; columns 8
    // to 15 stay yellow.
    sprite->fillRect(0, 0, 7, 15, 1);
    ASSERT_EQ(sprite->unlock(), 0);
    ASSERT_EQ(screen->blit(sprite, 70, 50, 0, 0, 15, 15, 1), 0);
    EXPECT_EQ(sprite->release(), 0);

    ASSERT_EQ(screen->present(), 0);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);

    EXPECT_EQ(windowPixel(native, 20, 20), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(windowPixel(native, 300, 20), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(windowPixel(native, 20, 220), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(windowPixel(native, 300, 220), (std::vector<int>{255, 255, 255}));
    // The sprite stands at x 70, so x 72 is its column 2, keyed, and x 82 is its column 12,
    // yellow.
    EXPECT_EQ(windowPixel(native, 72, 55), (std::vector<int>{255, 0, 0})) << "the key colour is skipped";
    EXPECT_EQ(windowPixel(native, 82, 55), (std::vector<int>{255, 255, 0}));

    DestroyConsole(console);
    EXPECT_EQ(getConsole(), nullptr);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    setDebugLevel(0);
}
