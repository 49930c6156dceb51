// The DirectDraw stand-in on the real sdl backend, headless: what is blitted to a windowed
// primary reaches the window's surface, converted to the window's format; a frame shown in a
// window of another shape keeps its own, centred between black bars, and the mouse over it is
// reported in the frame's own pixels.
#include "backend/Display.h"
#include "backend/sdl/SdlHost.h"
#include "platform/ddraw.h"
#include "platform/host.h"

#include <SDL.h>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {
LRESULT quiet(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// The red, green and blue of a pixel of the window's surface.
std::vector<int> shownAt(SDL_Window* native, int x, int y)
{
    SDL_Surface* shown = SDL_GetWindowSurface(native);
    if (!shown || SDL_LockSurface(shown) != 0)
        return {};
    Uint32 pixel = 0;
    std::memcpy(&pixel,
        static_cast<Uint8*>(shown->pixels) + y * shown->pitch + x * shown->format->BytesPerPixel,
        shown->format->BytesPerPixel);
    SDL_UnlockSurface(shown);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, shown->format, &r, &g, &b);
    return {r, g, b};
}
// Moves SDL's mouse to (x, y) of the window and answers where WM_MOUSEMOVE says it went.
std::pair<int, int> mouseAt(HWND window, int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(platform::sdl::windowOf(window));
    event.motion.x = x;
    event.motion.y = y;
    EXPECT_EQ(SDL_PushEvent(&event), 1);
    MSG msg;
    for (int i = 0; i < 100; ++i) {
        while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE))
            if (msg.message == WM_MOUSEMOVE)
                return {static_cast<int16_t>(msg.lParam & 0xFFFF),
                    static_cast<int16_t>(msg.lParam >> 16 & 0xFFFF)};
        SDL_Delay(1);
    }
    ADD_FAILURE() << "no WM_MOUSEMOVE for " << x << ", " << y;
    return {-1, -1};
}

}  // namespace

TEST(SdlPresent, AFrameOfAnotherShapeIsLetterboxed)
{
    ASSERT_STREQ(platform::backendName(), "sdl");
    WNDCLASSEXA wc{};
    wc.cbSize = WNDCLASSEXA_SIZE;
    wc.lpfnWndProc = quiet;
    wc.lpszClassName = "SdlLetterbox";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, "SdlLetterbox", "letterbox", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SDL_Window* native = platform::sdl::windowOf(window);
    ASSERT_NE(native, nullptr);

    std::vector<uint16_t> red(64 * 48, 0xF800);
    platform::FrameView frame;
    frame.width = 64;
    frame.height = 48;
    frame.pitch = 64 * 2;
    frame.bits = reinterpret_cast<uint8_t*>(red.data());
    frame.redMask = 0xF800;
    frame.greenMask = 0x07E0;
    frame.blueMask = 0x001F;

    struct Case {
        int width, height;  // the window's
        int shownLeft, shownTop, shownRight, shownBottom;  // where the frame must stand, exclusive
    } cases[] = {
        {128, 48, 32, 0, 96, 48},  // wider: bars left and right
        {64, 96, 0, 24, 64, 72},  // taller: bars above and below
        {160, 90, 20, 0, 140, 90},  // a 16:9 desktop
        {128, 96, 0, 0, 128, 96},  // the same shape: scaled, no bars
    };
    const std::vector<int> redPixel{255, 0, 0}, black{0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SDL_SetWindowSize(native, c.width, c.height);
        SDL_Surface* target = SDL_GetWindowSurface(native);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(target->w, c.width);
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 255, 255, 255));
        platform::sdl::displayBackend().present(window, frame);
        for (int y = 0; y < c.height; y += 3)
            for (int x = 0; x < c.width; x += 3) {
                bool inside = x >= c.shownLeft && x < c.shownRight && y >= c.shownTop && y < c.shownBottom;
                ASSERT_EQ(shownAt(native, x, y), inside ? redPixel : black) << x << ", " << y;
            }

        // The mouse is reported in the frame's pixels: a quarter into the picture is a quarter
        // into the frame, its last pixel the frame's last, a point on a bar the nearest edge.
        int quarterX = c.shownLeft + (c.shownRight - c.shownLeft) / 4;
        int quarterY = c.shownTop + (c.shownBottom - c.shownTop) / 4;
        std::pair<int, int> quarter = mouseAt(window, quarterX, quarterY);
        EXPECT_NEAR(quarter.first, 16, 1);
        EXPECT_NEAR(quarter.second, 12, 1);
        EXPECT_EQ(mouseAt(window, c.shownRight - 1, c.shownBottom - 1), std::make_pair(63, 47));
        EXPECT_EQ(mouseAt(window, 0, 0), std::make_pair(0, 0));
    }
    DestroyWindow(window);
}

TEST(SdlPresent, BlitToThePrimaryReachesTheWindow)
{
    ASSERT_STREQ(platform::backendName(), "sdl");
    WNDCLASSEXA wc{};
    wc.cbSize = WNDCLASSEXA_SIZE;
    wc.lpfnWndProc = quiet;
    wc.lpszClassName = "SdlPresent";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(
        0, "SdlPresent", "present", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SDL_Window* native = platform::sdl::windowOf(window);
    ASSERT_NE(native, nullptr);

    IDirectDraw* first = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
    IDirectDraw4* dd = nullptr;
    ASSERT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd)), DD_OK);
    first->Release();
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface4* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
    clipper->Release();

    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    ASSERT_EQ(primary->GetPixelFormat(&format), DD_OK);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT client{};
    GetClientRect(window, &client);
    RECT area{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = format.dwRBitMask;  // full red in the desktop's layout
    ASSERT_EQ(primary->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);

    SDL_Surface* shown = SDL_GetWindowSurface(native);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(SDL_LockSurface(shown), 0);
    Uint32 pixel = 0;
    std::memcpy(&pixel,
        static_cast<Uint8*>(shown->pixels) + (shown->h / 2) * shown->pitch
            + (shown->w / 2) * shown->format->BytesPerPixel,
        shown->format->BytesPerPixel);
    SDL_UnlockSurface(shown);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, shown->format, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);

    primary->Release();
    dd->Release();
    DestroyWindow(window);
}
