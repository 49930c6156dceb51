// torvik-demo: a program on the library as a user would write one. It opens a 640 x 480
// console (windowed, or full screen with --fullscreen), draws an animated test scene each
// frame with a square that the arrow keys or the first joystick move and the mouse pointer on
// top, presents it and quits on Escape, after --frames N frames (300 by default) or after
// --ms milliseconds. --screenshot FILE writes the last frame drawn as a BMP file, however the
// loop ends; --hold MS keeps the last frame on the screen that long before quitting (not
// counted in the summary's time); --probe prints the DirectX level and
// writes dxenum.bin instead. Its picture and tune are packed into an archive at start and read
// and streamed back from it (Assets.h; --assets DIR, key from TORVIK_DEMO_KEY). A short video
// clip plays in the bottom-left corner (--clip FILE.avi for another); --record FILE.avi writes
// every frame into an AVI file (Video.h). Runs on the sdl
// backend when a display
// (or SDL_VIDEODRIVER) is there, else on the virtual machine; everything goes to torvik.log.
#include "Assets.h"
#include "MeshShow.h"
#include "Scene.h"
#include "Spinner.h"
#include "Video.h"

#include "platform/dinput.h"
#include "torvik/torvik.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool quitRequested = false;

LRESULT demoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == 0x1B)
            PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_MOUSEMOVE:
        // A windowed console takes its mouse position from the system pointer.
        setWindowsPointerPosition(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    case WM_ACTIVATEAPP:
        FrameTime::ActivateApp(static_cast<int>(wParam));
        return 0;
    case WM_DESTROY:
        quitRequested = true;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

struct Options {
    int frames = 300;
    int milliseconds = 0;  // 0: no time limit
    int holdMilliseconds = 0;
    bool fullScreen = false;
    bool probe = false;
    std::string screenshot;
    std::string assets = TORVIK_DEMO_ASSETS;
    std::string clip = TORVIK_DEMO_CLIP;
    std::string record;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--ms" && hasValue)
            options.milliseconds = std::atoi(argv[++i]);
        else if (arg == "--frames" && hasValue)
            options.frames = std::atoi(argv[++i]);
        else if (arg == "--hold" && hasValue)
            options.holdMilliseconds = std::atoi(argv[++i]);
        else if (arg == "--screenshot" && hasValue)
            options.screenshot = argv[++i];
        else if (arg == "--fullscreen")
            options.fullScreen = true;
        else if (arg == "--probe")
            options.probe = true;
        else if (arg == "--assets" && hasValue)
            options.assets = argv[++i];
        else if (arg == "--clip" && hasValue)
            options.clip = argv[++i];
        else if (arg == "--record" && hasValue)
            options.record = argv[++i];
        else
            return false;
    }
    return options.frames > 0;
}

// What the machine offers, before any console: the DirectX level, the platform and dxenum.bin.
int probe()
{
    unsigned long version = 0, platformCode = 0;
    GetDXVersion(&version, &platformCode);
    createDXEnum();
    std::printf("torvik-demo: DirectX version 0x%lx, platform %lu; capabilities written to dxenum.bin\n",
        version, platformCode);
    return 0;
}

void pumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The player's square: the arrow keys or the first joystick's stick move it 4 pixels a frame.
struct Player {
    int x = 312;
    int y = 232;
};

void movePlayer(Console* console, Player& player)
{
    int dx = 0, dy = 0;
    if (Keyboard* keyboard = console->getKeyboard(); keyboard && keyboard->update() == 0) {
        dx = keyboard->isKeyDown(DIK_RIGHT) - keyboard->isKeyDown(DIK_LEFT);
        dy = keyboard->isKeyDown(DIK_DOWN) - keyboard->isKeyDown(DIK_UP);
    }
    if (Joystick* joystick = console->getJoystick(0); joystick && joystick->update() == 0) {
        // Axes run from 0 to 65535; the middle half is the dead zone.
        dx += joystick->getX() < 16384 ? -1 : joystick->getX() > 49151 ? 1 : 0;
        dy += joystick->getY() < 16384 ? -1 : joystick->getY() > 49151 ? 1 : 0;
    }
    player.x = std::clamp(player.x + 4 * std::clamp(dx, -1, 1), 0, 624);
    player.y = std::clamp(player.y + 4 * std::clamp(dy, -1, 1), 0, 464);
}

void drawPlayerAndPointer(Console* console, const Player& player)
{
    Screen* screen = console->getScreen();
    if (screen->lock(0, 0) == 0) {
        screen->fillRect(player.x, player.y, player.x + 15, player.y + 15, getColor(255, 200, 0));
        screen->unlock();
    }
    if (Mouse* mouse = console->getMouse()) {
        mouse->update(0, 0, 639, 479);
        mouse->drawPointerOnScreen();
    }
}

// A caption and the smoothed frame time, printed with the screen's default font.
void drawCaption(Screen* screen, int frame, float frameSeconds)
{
    char line[64];
    std::snprintf(line, sizeof line, "frame %d, %.1f ms", frame, frameSeconds * 1000.0f);
    screen->print(8, 8, "Torvik demo: arrow keys or a joystick move the square, Escape quits", 1);
    if (Font* font = screen->getFont())
        screen->print(8, 8 + font->getHeight(), line, 1);
}

// The frame just drawn, kept for --screenshot: a full screen flips its back buffer away at
// present, and whether a frame was the last one is known only after it was shown.
class LastFrame {
public:
    explicit LastFrame(bool wanted)
        : frameCopy(wanted ? newBitmap(640, 480, TORVIK_BITMAP_SYSTEM_MEMORY) : nullptr)
    {
    }
    ~LastFrame()
    {
        if (frameCopy)
            frameCopy->release();
    }
    LastFrame(const LastFrame&) = delete;
    LastFrame& operator=(const LastFrame&) = delete;

    void keep(Screen* screen)
    {
        if (frameCopy && frameCopy->blit(screen, 0, 0, 0, 0, -1, -1, 0) == 0)
            kept = true;
    }

    bool write(const std::string& path)
    {
        if (!kept)
            return false;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        return out && frameCopy->writeImage(out, 1) == 0 && out.good();
    }

private:
    Drawable* frameCopy;
    bool kept = false;
};

Console* openConsole(const Options& options)
{
    void* proc = reinterpret_cast<void*>(&demoWindowProc);
    Console* console = newConsole(nullptr, SW_SHOW, 640, 480, options.fullScreen ? 1 : 0, proc, 0);
    if (console || !options.fullScreen)
        return console;
    // No 640 x 480 full-screen mode here: say so and go on in a window.
    ReportWarning(getConsole() ? getConsole()->getResult() : 0, "Demo falls back to a window.", 1);
    std::fprintf(stderr, "torvik-demo: full screen not available, using a window\n");
    DestroyConsole(getConsole());
    pumpMessages();
    return newConsole(nullptr, SW_SHOW, 640, 480, 0, proc, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
            "usage: torvik-demo [--frames N] [--ms MS] [--fullscreen] [--screenshot FILE.bmp] [--hold MS] "
            "[--probe] [--assets DIR] [--clip FILE.avi] [--record FILE.avi]\n");
        return 2;
    }
    if (options.probe)
        return probe();
    // Music objects come from the platform's object runtime, which each thread starts itself.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    setDebugLevel(4);
    setWindowTitle("Torvik demo");
    ReportInfo((std::string("Demo starting on the ") + platform::backendName() + " backend.").c_str(), 1);

    Console* console = openConsole(options);
    if (!console) {
        int result = getConsole() ? getConsole()->getResult() : 0;
        DestroyConsole(getConsole());
        std::fprintf(stderr, "torvik-demo: no console (result %d; see torvik.log)\n", result);
        return 1;
    }
    Screen* screen = console->getScreen();
    int status = 0;
    int frames = 0;
    float frameSeconds = 0.0f;
    Player player;
    DWORD start = GetTickCount();
    DWORD elapsed = 0;
    std::string assetsSummary;
    std::string videoSummary;
    {
        // The archive key is a setting; the demo packs and reads its own archive with it.
        const char* key = std::getenv("TORVIK_DEMO_KEY");
        Assets assets(options.assets, key ? key : "Torvik!");
        if (!assets.ready())
            std::fprintf(
                stderr, "torvik-demo: assets not packed from %s (see torvik.log)\n", options.assets.c_str());
        assets.startSound();
        Scene scene(screen);
        LastFrame lastFrame(!options.screenshot.empty());
        if (!scene.ready()) {
            std::fprintf(stderr, "torvik-demo: the scene's bitmaps could not be made\n");
            status = 1;
        }
        // A lit torus spins over the 2D scene (drawn after it, before the square and pointer).
        Spinner spinner(console, assets.picture());
        Video video(options.clip, options.record, 30);
        if (!video.ready()) {
            std::fprintf(stderr, "torvik-demo: cannot record to %s\n", options.record.c_str());
            status = 1;
        }
        // Meshes from the builder, one textured through the cache, two that collide.
        MeshShow meshShow(console, "picture.bmp");
        while (status == 0 && !quitRequested && frames < options.frames) {
            pumpMessages();
            if (options.milliseconds > 0
                && GetTickCount() - start >= static_cast<DWORD>(options.milliseconds))
                break;
            if (int result = scene.draw(frames)) {
                std::fprintf(stderr, "torvik-demo: drawing failed with %d\n", result);
                status = 1;
                break;
            }
            if (Drawable* picture = assets.picture())
                screen->blit(picture, 632 - picture->getWidth(), 8, 0, 0, -1, -1, 0);
            if (spinner.ready())
                spinner.draw(frames);
            video.drawClip(screen, 8, 352);
            if (meshShow.ready())
                meshShow.draw(frames);
            movePlayer(console, player);
            assets.follow(console, player.x, player.y);
            drawPlayerAndPointer(console, player);
            drawCaption(screen, frames, frameSeconds);
            ++frames;
            lastFrame.keep(screen);
            if (int result = video.record(screen)) {
                std::fprintf(stderr, "torvik-demo: recording failed with %d\n", result);
                status = 1;
            }
            screen->present();
            frameSeconds = getFrameTime();
            Sleep(10);
        }
        elapsed = GetTickCount() - start;
        if (!options.screenshot.empty() && frames > 0 && !lastFrame.write(options.screenshot)) {
            std::fprintf(stderr, "torvik-demo: cannot write %s\n", options.screenshot.c_str());
            status = 1;
        }
        assetsSummary = assets.describe() + "; " + spinner.describe() + "; " + meshShow.describe();
        videoSummary = video.describe();
    }
    for (DWORD held = GetTickCount(); status == 0 && !quitRequested
         && GetTickCount() - held < static_cast<DWORD>(options.holdMilliseconds);) {
        pumpMessages();
        Sleep(10);
    }

    DestroyConsole(console);
    pumpMessages();
    std::string summary = "Demo drew " + std::to_string(frames) + " frames in " + std::to_string(elapsed)
        + " ms, frame time " + std::to_string(static_cast<int>(frameSeconds * 1000.0f + 0.5f)) + " ms; "
        + assetsSummary + "; " + videoSummary + ".";
    ReportInfo(summary.c_str(), 1);
    std::printf("torvik-demo: %s (backend %s; see torvik.log)\n", summary.c_str(), platform::backendName());
    CoUninitialize();
    return status;
}
