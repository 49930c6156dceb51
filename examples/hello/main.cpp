// hello: the smallest complete program. It opens a 640 x 480 console with its own window
// procedure, runs the message loop and a frame loop that clears the screen, draws a growing bar
// and prints a line, and shuts down: it destroys the console, which writes the report of objects
// never released to torvik.log, and lets the window's last messages through. It quits on
// Escape, when the window is closed, or after the number of frames given as its argument (100
// by default).
#include <torvik/torvik.h>

#include <cstdio>
#include <cstdlib>

// [window-procedure]
// The library's window sends its messages here. WM_DESTROY comes when the window goes away:
// the user closed it, or DestroyConsole posted WM_CLOSE and DefWindowProcA destroyed it.
static bool running = true;

static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == 0x1B)  // the virtual key of Escape
            PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_ACTIVATEAPP:
        // Switched away and back: the frame timer must not count the pause as one frame.
        FrameTime::ActivateApp(static_cast<int>(wParam));
        return 0;
    case WM_DESTROY:
        running = false;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
// [window-procedure]

// [message-pump]
// Hands every waiting message to the window procedure; call it once per frame.
static void pumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
// [message-pump]

int main(int argc, char** argv)
{
    int frames = argc > 1 ? std::atoi(argv[1]) : 100;

    // [start]
    setDebugLevel(2);  // warnings up to level 2 and infos go to torvik.log too
    enableDiagnostics();  // DestroyConsole reports every object never released
    setWindowTitle("Hello, Torvik");
    Console* console = newConsole(nullptr, SW_SHOW, 640, 480, 0, reinterpret_cast<void*>(&windowProc), 0);
    if (!console) {
        // The failed console still tells why; it must be destroyed all the same.
        int result = getConsole() ? getConsole()->getResult() : 0;
        DestroyConsole(getConsole());
        std::printf("hello: no console (result %d, see torvik.log)\n", result);
        return 1;
    }
    // [start]

    // [loop]
    Screen* screen = console->getScreen();
    int drawn = 0;
    float frameSeconds = 0.0f;
    while (running && drawn < frames) {
        pumpMessages();
        screen->clear(getColor(0, 0, 96));
        // Pixel drawing only between lock and unlock; fills, copies and text only outside.
        if (screen->lock(0, 0) == 0) {
            screen->fillRect(10, 40, 10 + drawn % 200, 59, getColor(255, 200, 0));
            screen->unlock();
        }
        screen->print(10, 10, "Hello, Torvik! Escape quits.", 1);
        screen->present();
        frameSeconds = getFrameTime();
        ++drawn;
        Sleep(10);
    }
    // [loop]

    // [shutdown]
    DestroyConsole(console);  // releases the screen's font, reports leaks, posts WM_CLOSE
    pumpMessages();  // WM_CLOSE, then WM_DESTROY
    // [shutdown]
    std::printf("hello: %d frames, about %.0f ms each, window closed: %s\n", drawn, frameSeconds * 1000.0f,
        running ? "no" : "yes");
    return 0;
}
