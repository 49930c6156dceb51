// The DirectDraw stand-in on the real sdl backend, headless: what is blitted to a windowed
// primary reaches the window's surface, converted to the window's format.
#include "backend/sdl/SdlHost.h"
#include "platform/ddraw.h"
#include "platform/host.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>

namespace {
LRESULT quiet(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
}  // namespace

TEST(SdlPresent, BlitToThePrimaryReachesTheWindow)
{
    ASSERT_STREQ(platform::backendName(), "sdl");
    WNDCLASSEXA wc{};
    wc.cbSize = WNDCLASSEXA_SIZE;
    wc.lpfnWndProc = quiet;
    wc.lpszClassName = "SdlPresent";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, "SdlPresent", "present", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr,
        nullptr, nullptr);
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
    std::memcpy(&pixel, static_cast<Uint8*>(shown->pixels) + (shown->h / 2) * shown->pitch +
                            (shown->w / 2) * shown->format->BytesPerPixel,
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
