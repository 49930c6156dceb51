// The sdl backend's display: the real display's resolutions and depth, a full-screen mode as a
// full-screen window (there is no real mode switch on X11 or Wayland: the mode's frame is
// scaled to the display), and frames shown through the window surface, converted to 8-8-8 with
// the gamma ramp and, when the frame and the window differ in size, scaled to the largest
// rectangle of the frame's shape that fits, centred, with black bars beside or above it.
#include "backend/sdl/SdlHost.h"

#include <SDL.h>
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform::sdl {

namespace {

// Resolutions offered besides the display's own, when they fit on it.
constexpr Resolution commonResolutions[]
    = {{320, 200}, {320, 240}, {400, 300}, {512, 384}, {640, 400}, {640, 480}, {800, 600}, {1024, 768},
        {1152, 864}, {1280, 720}, {1280, 960}, {1280, 1024}, {1600, 1200}, {1920, 1080}};

// Where a frame of frameWidth x frameHeight stands, scaled without distortion, in the target.
SDL_Rect fitted(int frameWidth, int frameHeight, int targetWidth, int targetHeight)
{
    SDL_Rect r{0, 0, targetWidth, targetHeight};
    if (int64_t{targetWidth} * frameHeight > int64_t{targetHeight} * frameWidth)
        r.w = static_cast<int>(int64_t{targetHeight} * frameWidth / frameHeight);
    else
        r.h = static_cast<int>(int64_t{targetWidth} * frameHeight / frameWidth);
    r.x = (targetWidth - r.w) / 2;
    r.y = (targetHeight - r.h) / 2;
    return r;
}

// Blacks out what the picture at `shown` leaves of the target: two bars, left and right or
// top and bottom.
void fillBars(SDL_Surface* target, const SDL_Rect& shown)
{
    Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    SDL_Rect bars[2];
    if (shown.w < target->w) {
        bars[0] = {0, 0, shown.x, target->h};
        bars[1] = {shown.x + shown.w, 0, target->w - shown.x - shown.w, target->h};
    } else {
        bars[0] = {0, 0, target->w, shown.y};
        bars[1] = {0, shown.y + shown.h, target->w, target->h - shown.y - shown.h};
    }
    SDL_FillRects(target, bars, 2, black);
}

class SdlDisplay final : public DisplayBackend {
public:
    std::vector<DisplayDriver> drivers() override
    {
        DisplayDriver driver;
        driver.videoMemory = 64u << 20;
        return {driver};
    }

    std::vector<Resolution> resolutions() override
    {
        std::vector<Resolution> list;
        SDL_DisplayMode desktop{};
        bool known = SDL_GetDesktopDisplayMode(0, &desktop) == 0;
        int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(0, i, &mode) == 0)
                add(list, Resolution{mode.w, mode.h});
        }
        for (const Resolution& r : commonResolutions)
            if (!known || (r.width <= desktop.w && r.height <= desktop.h))
                add(list, r);
        std::sort(list.begin(), list.end(), [](const Resolution& a, const Resolution& b) {
            return a.width != b.width ? a.width < b.width : a.height < b.height;
        });
        return list;
    }

    DisplayMode currentMode() override
    {
        std::lock_guard<std::mutex> guard(lock);
        return activeMode;
    }

    void setMode(HWND window, int width, int height, int bitsPerPixel) override
    {
        if (SDL_Window* native = windowOf(window))
            SDL_SetWindowFullscreen(native, SDL_WINDOW_FULLSCREEN_DESKTOP);
        std::lock_guard<std::mutex> guard(lock);
        activeMode = DisplayMode{width, height, bitsPerPixel, true};
    }

    void restoreMode(HWND window) override
    {
        if (SDL_Window* native = windowOf(window))
            SDL_SetWindowFullscreen(native, 0);
        std::lock_guard<std::mutex> guard(lock);
        activeMode = DisplayMode{};
        placements.erase(window);
    }

    void present(HWND window, const FrameView& frame) override
    {
        SDL_Window* native = windowOf(window);
        if (!native || frame.width <= 0 || frame.height <= 0)
            return;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* target = SDL_GetWindowSurface(native);
        if (!target)
            return;
        std::optional<Placement> scaled;
        bool direct = target->w == frame.width && target->h == frame.height
            && (target->format->format == SDL_PIXELFORMAT_RGB888
                || target->format->format == SDL_PIXELFORMAT_ARGB8888);
        if (direct) {
            if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
                return;
            convertFrameToXRGB(frame, static_cast<uint32_t*>(target->pixels), target->pitch);
            if (SDL_MUSTLOCK(target))
                SDL_UnlockSurface(target);
        } else {
            staging.resize(static_cast<size_t>(frame.width) * frame.height);
            convertFrameToXRGB(frame, staging.data(), frame.width * 4);
            SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
                staging.data(), frame.width, frame.height, 32, frame.width * 4, SDL_PIXELFORMAT_RGB888);
            if (!source)
                return;
            if (target->w == frame.width && target->h == frame.height) {
                SDL_BlitSurface(source, nullptr, target, nullptr);
            } else {
                SDL_Rect shown = fitted(frame.width, frame.height, target->w, target->h);
                fillBars(target, shown);
                SDL_BlitScaled(source, nullptr, target, &shown);
                scaled = Placement{shown, frame.width, frame.height};
            }
            SDL_FreeSurface(source);
        }
        SDL_UpdateWindowSurface(native);
        std::lock_guard<std::mutex> guard(lock);
        if (scaled)
            placements[window] = *scaled;
        else
            placements.erase(window);
    }

    void toFrame(HWND window, int& x, int& y)
    {
        std::lock_guard<std::mutex> guard(lock);
        auto found = placements.find(window);
        if (found == placements.end())
            return;
        const Placement& p = found->second;
        x = static_cast<int>(
            std::clamp<int64_t>((int64_t{x} - p.shown.x) * p.frameWidth / p.shown.w, 0, p.frameWidth - 1));
        y = static_cast<int>(
            std::clamp<int64_t>((int64_t{y} - p.shown.y) * p.frameHeight / p.shown.h, 0, p.frameHeight - 1));
    }

private:
    static void add(std::vector<Resolution>& list, Resolution r)
    {
        if (r.width > 0 && r.height > 0 && std::find(list.begin(), list.end(), r) == list.end())
            list.push_back(r);
    }

    // Where a scaled frame stands in its window, for mapping the mouse back.
    struct Placement {
        SDL_Rect shown;
        int frameWidth, frameHeight;
    };

    std::mutex lock;
    DisplayMode activeMode;
    std::unordered_map<HWND, Placement> placements;
    std::vector<uint32_t> staging;
};

SdlDisplay& display()
{
    static SdlDisplay instance;
    return instance;
}

}  // namespace

DisplayBackend& displayBackend() { return display(); }

void windowToFrame(HWND window, int& x, int& y) { display().toFrame(window, x, y); }

}  // namespace platform::sdl
