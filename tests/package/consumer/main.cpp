// A program built against the installed library: one include, a log line, a window.
#include <torvik/torvik.h>

#include <cstdio>

static LRESULT proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

int main()
{
    ReportError(0, "consumer started");
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = WNDCLASSEXA_SIZE;
    windowClass.lpfnWndProc = proc;
    windowClass.lpszClassName = "Consumer";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(
        0, "Consumer", "consumer", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return 1;
    DestroyWindow(window);
    std::printf("consumer: ok\n");
    return 0;
}
