// The console as the library sees it: the fields behind the Console interface, the steps of
// its construction and destruction, and the library-wide console pointer that every Part reads.
#pragma once

#include "platform/host.h"
#include "torvik/Console.h"
#include "torvik/FrameTime.h"
#include "torvik/Tracked.h"

#include <vector>

class DisplayScreen;
class InputSystem;

class ConsoleImpl final : public Console {
public:
    // Builds the console step by step (window, screen, sound, frame timer), stopping at the first
    // failure with getResult telling which; what was made stays owned.
    ConsoleImpl(HINSTANCE instance, int showCommand, int width, int height, int fullScreen,
        WNDPROC windowProc, int flags);
    // Destroys the members in the fixed order, posts WM_CLOSE to the window and unregisters the
    // window class it registered.
    ~ConsoleImpl() override;

    ConsoleImpl(const ConsoleImpl&) = delete;
    ConsoleImpl& operator=(const ConsoleImpl&) = delete;

    Mouse* getMouse() override;
    Keyboard* getKeyboard() override;
    Screen* getScreen() override;
    Screen3D* getScreen3D() override;
    SoundDevice* getSoundDevice() override;
    Joystick* getJoystick(int index) override;
    int getJoystickCount() override;
    int getResult() override;
    HWND getWindow() override;

    // ---- For the library's own use ----
    DisplayScreen* getDisplayScreen() const { return screen; }
    // Takes `made` as the console's screen (from newFullScreen or newWindowScreen).
    void adoptScreen(DisplayScreen* made);
    // Forgets the screen when it goes by another road than the console's destruction.
    void forgetScreen(DisplayScreen* gone);
    FrameTime* getFrameTime() const { return frameTime; }
    // Takes `made` as the console's 3D screen (from initScreen3D); the console destroys it.
    void setScreen3D(Screen3D* made) { screen3D = made; }
    // The texture cache attached by initTextureCache (a tracked object), or null.
    Tracked* getTextureCache() const { return textureCache; }
    void setTextureCache(Tracked* cache) { textureCache = cache; }
    // The first part of DestroyConsole: the shared objects go and the forgotten ones are reported.
    void shutDown();

private:
    void registerWindowClass(HINSTANCE instance, WNDPROC windowProc);
    bool createWindow(HINSTANCE instance, int showCommand, int width, int height, int fullScreen);
    void createScreen(int width, int height, int fullScreen, int screenFlags);
    void createSoundDevice();
    // The input steps (InputSteps.cpp).
    void createInput(HINSTANCE instance, int fullScreen);
    void resetMouse();
    void destroyInput();

    HWND window = nullptr;
    HINSTANCE classInstance = nullptr;
    bool ownsWindowClass = false;  // the console registered "Torvik" and unregisters it
    int result = 0;
    InputSystem* input = nullptr;
    Mouse* mouse = nullptr;
    Keyboard* keyboard = nullptr;
    DisplayScreen* screen = nullptr;
    Screen3D* screen3D = nullptr;
    SoundDevice* soundDevice = nullptr;
    unsigned char flags;
    std::vector<Joystick*> joysticks;
    int joystickCount = 0;
    FrameTime* frameTime = nullptr;
    Tracked* textureCache = nullptr;
};

// The console, or null (also a console whose construction failed).
ConsoleImpl* currentConsole();
// A screen is being destroyed: the console forgets it if it is the console's.
void screenDestroyed(DisplayScreen* screen);
