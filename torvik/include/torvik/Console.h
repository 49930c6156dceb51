// The console: the one object through which a program uses the library as a game-style runtime.
// It creates and owns the application window (class "Torvik", the caller's window procedure),
// the display screen, the sound device, the input devices and the frame timer. There is one
// console per process; the caller's message loop drives everything.
#pragma once

#include "torvik/Export.h"
#include "torvik/Screen.h"
#include "torvik/SoundDevice.h"

class Mouse;
class Keyboard;
class Joystick;
class Screen3D;

// Flags of newConsole (bits of its last argument).
constexpr int TORVIK_CONSOLE_SYSTEM_MEMORY = 0x01;  // the screen's surfaces in system memory
constexpr int TORVIK_CONSOLE_SINGLE_BUFFER = 0x02;  // a full screen without back buffer
constexpr int TORVIK_CONSOLE_MOUSE_DIRECT = 0x08;  // handed to the mouse
constexpr int TORVIK_CONSOLE_FRAMED = 0x10;  // a framed, captioned window, not a bare pop-up

// Construction results other than a platform result.
constexpr int TORVIK_CONSOLE_NO_WINDOW = -2;
constexpr int TORVIK_CONSOLE_NO_INPUT = -1;

// The program's one console: its window, screen, sound device, input devices and frame timer.
// The console's operations come in this order.
class TORVIK_API Console {
public:
    // 0-4: the devices and screens the console owns (null where there is none).
    virtual Mouse* getMouse() = 0;
    virtual Keyboard* getKeyboard() = 0;
    virtual Screen* getScreen() = 0;
    virtual Screen3D* getScreen3D() = 0;
    virtual SoundDevice* getSoundDevice() = 0;
    // 5: joystick number `index`, or null when index < 0 or not below the number kept.
    virtual Joystick* getJoystick(int index) = 0;
    // 6: the number of joysticks found, including any that failed to open.
    virtual int getJoystickCount() = 0;
    // 7: the outcome of construction: 0, -2 no window, -1 no input, or the failing platform result
    // of the screen, keyboard or mouse.
    virtual int getResult() = 0;
    // 8: the application window.
    virtual HWND getWindow() = 0;

protected:
    virtual ~Console() = default;
};

// Makes the console: a window of width x height client pixels (centred, or at (0, 0) full
// screen) with `windowProc`, shown with `showCommand`, and its screen, sound and timer. When a
// console exists the arguments are ignored and that console is answered. Null when construction
// failed; getConsole then still answers the failed console until DestroyConsole.
TORVIK_API Console* newConsole(
    void* instance, int showCommand, int width, int height, int fullScreen, void* windowProc, int flags);
// The console (also one whose construction failed), or null.
TORVIK_API Console* getConsole();
// Releases the library's shared objects, reports objects never released (with diagnostics on),
// destroys `console` when it is the console and posts WM_CLOSE to its window. The console
// pointer is null afterwards, whatever `console` was; objects released later are not deleted.
TORVIK_API void DestroyConsole(Console* console);
// The title of the next console window: at most 71 characters are kept.
TORVIK_API void setWindowTitle(const char* title);
// The icon (large and small) of the window class, registered by the next newConsole.
TORVIK_API void setWindowIcon(void* icon);
// The library's version, 0.27.
TORVIK_API float getVersion();
