// input: the keyboard, the mouse and the joysticks, and the two kinds of key codes. Window
// messages carry virtual keys (WM_KEYDOWN's wParam, 0x1B for Escape) and typed characters
// (WM_CHAR); the Keyboard device works in scan codes (DIK_* of platform/dinput.h, DIK_ESCAPE is
// 0x01), and getKeyChar turns a scan code into the character it types now. Each frame the
// devices are updated and read; every key press and mouse click is printed. Runs for the number
// of frames given as its argument (600 by default), or until Escape.
#include <platform/dinput.h>
#include <torvik/torvik.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static bool running = true;

// A typed character as the output shows it: 'a', or its code when it does not print.
static std::string shown(char c)
{
    char text[8];
    std::snprintf(
        text, sizeof text, c >= 0x20 && c < 0x7F ? "'%c'" : "0x%02x", static_cast<unsigned char>(c));
    return text;
}

// [window-messages]
// Virtual keys and characters arrive as window messages; the mouse position of a windowed
// console comes from the system pointer, which the window procedure hands on.
static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        std::printf("input: WM_KEYDOWN virtual key 0x%02x\n", static_cast<unsigned>(wParam));
        return 0;
    case WM_CHAR:
        std::printf("input: WM_CHAR %s\n", shown(static_cast<char>(wParam)).c_str());
        return 0;
    case WM_MOUSEMOVE:
        setWindowsPointerPosition(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    case WM_DESTROY:
        running = false;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
// [window-messages]

static void pumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int main(int argc, char** argv)
{
    int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    setWindowTitle("Torvik input");
    Console* console = newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&windowProc), 0);
    if (!console) {
        DestroyConsole(getConsole());
        std::printf("input: no console\n");
        return 1;
    }
    // [devices]
    // The console owns its devices; a program never releases them.
    Keyboard* keyboard = console->getKeyboard();
    Mouse* mouse = console->getMouse();
    std::printf("input: keyboard: %s\n", keyboard ? keyboard->getName() : "none");
    std::printf("input: mouse: %s\n", mouse ? mouse->getName() : "none");
    std::printf("input: joysticks: %d\n", console->getJoystickCount());
    for (int i = 0; i < console->getJoystickCount(); ++i)
        if (Joystick* joystick = console->getJoystick(i))
            std::printf("input: joystick %d: %s, %d axes, %d buttons\n", i, joystick->getName(),
                joystick->getAxisCount(), joystick->getButtonCount());
    // [devices]

    Screen* screen = console->getScreen();
    int frame = 0;
    for (; running && frame < frames; ++frame) {
        pumpMessages();
        // [keyboard]
        if (keyboard && keyboard->update() == 0) {
            // Held keys, for controls: the state now and at the previous update, by scan code.
            if (keyboard->isKeyDown(DIK_SPACE) && !keyboard->wasKeyDown(DIK_SPACE))
                std::printf("input: space held\n");
            // Every press and release since the last frame, in order: a key tapped between two
            // updates is never down in the polled state, but it is here.
            int key = 0, pressed = 0;
            while (keyboard->getKeyEvent(&key, &pressed)) {
                if (!pressed)
                    continue;
                std::printf("input: scan code 0x%02x types %s\n", key, shown(getKeyChar(key, 0)).c_str());
                if (key == DIK_ESCAPE)
                    running = false;
            }
        }
        // [keyboard]
        // [mouse]
        // Buffered events: every move and button change in order, even a click shorter than a
        // frame, which polling with update and isLeftDown could miss.
        if (mouse) {
            while (int event = mouse->readEvent(0, 0, 319, 239))
                if (event == 2 && mouse->isLeftDown())
                    std::printf("input: click at (%d, %d)\n", mouse->getX(), mouse->getY());
        }
        // [mouse]
        // [joystick]
        if (Joystick* joystick = console->getJoystick(0); joystick && joystick->update() == 0) {
            // Axes run from 0 to 65535 unless the device says otherwise; the middle is at rest.
            if (joystick->isButtonDown(0))
                std::printf(
                    "input: joystick at (%d, %d), button 0 held\n", joystick->getX(), joystick->getY());
        }
        // [joystick]
        screen->clear(getColor(0, 0, 0));
        screen->print(10, 10, "Type, click, move a joystick; Escape quits", 1);
        if (mouse)
            mouse->drawPointerOnScreen();
        screen->present();
        Sleep(10);
    }
    std::printf("input: frames: %d\n", frame);
    DestroyConsole(console);
    pumpMessages();
    return 0;
}
