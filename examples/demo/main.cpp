// torvik-demo: opens the kit's window, runs a message loop and quits.
// Runs on the sdl backend when a display (or SDL_VIDEODRIVER) is there, else on the virtual
// machine; everything it does is logged to torvik.log in the current directory.
#include "torvik/torvik.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    case WM_DESTROY:
        quitRequested = true;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

struct Options {
    int milliseconds = 1000;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ms") == 0 && i + 1 < argc)
            options.milliseconds = std::atoi(argv[++i]);
    }
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options = parse(argc, argv);
    setDebugLevel(4);
    ReportInfo((std::string("Demo starting on the ") + platform::backendName() + " backend.").c_str(), 1);

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = WNDCLASSEXA_SIZE;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = demoWindowProc;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "TorvikDemo";
    RegisterClassExA(&windowClass);

    RECT frame{0, 0, 639, 479};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExA(0, "TorvikDemo", "Torvik demo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
        frame.right - frame.left + 1, frame.bottom - frame.top + 1, nullptr, nullptr, nullptr, nullptr);
    if (!window) {
        ReportError(0, "Demo could not create its window.");
        std::fprintf(stderr, "torvik-demo: no window\n");
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    ReportInfo("Demo window open.", 1);

    DWORD start = GetTickCount();
    MSG msg;
    int messages = 0;
    while (!quitRequested && GetTickCount() - start < static_cast<DWORD>(options.milliseconds)) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            ++messages;
        }
        Sleep(10);
    }
    if (IsWindow(window))
        DestroyWindow(window);
    std::string summary = "Demo done after " + std::to_string(GetTickCount() - start) + " ms and "
        + std::to_string(messages) + " messages.";
    ReportInfo(summary.c_str(), 1);
    std::printf("torvik-demo: %s (backend %s; see torvik.log)\n", summary.c_str(), platform::backendName());
    return 0;
}
