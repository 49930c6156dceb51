// The sdl backend's input: SDL keyboard, relative mouse motion, wheel and buttons, and joysticks,
// watched among the events the host pumps. SDL game controllers are gamepads (left stick x/y,
// right stick rx/ry, triggers z/rz, the d-pad as hat 0); other joysticks keep SDL's axes in order
// (x, y, z, rx, ry, rz, then the sliders), buttons and hats, with their kind as the subtype.
// Key codes come from the one table of SdlKeys.h.
#include "backend/sdl/SdlConnection.h"
#include "backend/sdl/SdlHost.h"
#include "backend/sdl/SdlKeys.h"
#include "platform/dinput.h"
#include "platform/host.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace platform::input::sdlinput {

namespace {

constexpr int gamepadAxes = 6;
// Relies on SDL numbering the d-pad buttons after the others, so each button below this value
// keeps its SDL number as its index.
constexpr int gamepadButtons = SDL_CONTROLLER_BUTTON_DPAD_UP;  // the d-pad is the hat

// Shifts SDL's signed range to 0 … 65535: -32768 becomes 0, the centre 0 becomes 32768, and 32767
// becomes 65535. The value is widened before the addition, so it cannot overflow 16 bits.
LONG stickValue(Sint16 value) { return LONG(value) + 32768; }

// Angles run clockwise from up. SDL's diagonals are the two direction bits combined, so this also
// takes the d-pad mask built in controllerButton. Contradictory masks, such as up with down, fall
// to the centred value.
DWORD hatAngle(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return hatCentred;
    }
}

// Used for devices SDL has no controller mapping for; describe answers the mapped ones itself, as
// gamepads.
DWORD subtypeOf(SDL_JoystickType type)
{
    switch (type) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
    case SDL_JOYSTICK_TYPE_DANCE_PAD:
    case SDL_JOYSTICK_TYPE_GUITAR:
    case SDL_JOYSTICK_TYPE_DRUM_KIT:
    case SDL_JOYSTICK_TYPE_ARCADE_PAD:
        return DIDEVTYPEJOYSTICK_GAMEPAD;
    case SDL_JOYSTICK_TYPE_WHEEL:
        return DIDEVTYPEJOYSTICK_WHEEL;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK:
        return DIDEVTYPEJOYSTICK_TRADITIONAL;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
    case SDL_JOYSTICK_TYPE_THROTTLE:
        return DIDEVTYPEJOYSTICK_FLIGHTSTICK;
    default:
        return DIDEVTYPEJOYSTICK_UNKNOWN;
    }
}

// Puts the fields together byte by byte, lowest first, so the result does not depend on the
// machine's byte order. Bytes 5E 04 at offset 4 make Data2 0x045E. Widening to DWORD first keeps
// the shift by 24 out of the sign bit of an int.
GUID productOf(SDL_JoystickGUID sdlGuid)
{
    GUID guid;
    const Uint8* b = sdlGuid.data;
    guid.Data1 = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
    guid.Data2 = WORD(b[4] | b[5] << 8);
    guid.Data3 = WORD(b[6] | b[7] << 8);
    std::memcpy(guid.Data4, b + 8, 8);
    return guid;
}

// When controller is set, joystick is borrowed from it and must not be closed on its own. For a
// plain joystick controller stays null and joystick is the handle to close.
struct OpenDevice {
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
    // The directions held now, as SDL hat bits. Controllers report the d-pad as four separate
    // buttons, so the combined position has to be remembered between events.
    Uint8 dpad = SDL_HAT_CENTERED;
};

// Keyed by SDL's instance id, which is also what motion and button events carry. An entry lives
// from openJoystick to closeJoystick; unplugging the device does not remove it.
std::map<int, OpenDevice> openDevices;

// Decides which of SDL's two event streams counts for a device. An opened controller sends both
// joystick and controller events, and observe uses one of them. Looking up with find avoids
// creating entries for ids that are not open.
bool isController(int id)
{
    auto found = openDevices.find(id);
    return found != openDevices.end() && found->second.controller;
}

// Sorts SDL's controller axes into the order x, y, z, rx, ry, rz, so the triggers land at 2 and 5.
// readState fills the same slots; change both together, or an axis would jump to another place at
// its first event.
void controllerAxis(int id, Uint8 axis, Sint16 value)
{
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        joystickAxisChanged(id, 0, stickValue(value));
        break;
    case SDL_CONTROLLER_AXIS_LEFTY:
        joystickAxisChanged(id, 1, stickValue(value));
        break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        // A trigger runs from 0 to 32767, so doubling gives 0 … 65534 with the released trigger at
        // 0. stickValue would put it at mid-range instead.
        joystickAxisChanged(id, 2, LONG(value) * 2);
        break;
    case SDL_CONTROLLER_AXIS_RIGHTX:
        joystickAxisChanged(id, 3, stickValue(value));
        break;
    case SDL_CONTROLLER_AXIS_RIGHTY:
        joystickAxisChanged(id, 4, stickValue(value));
        break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        joystickAxisChanged(id, 5, LONG(value) * 2);
        break;
    default:
        break;
    }
}

void controllerButton(int id, Uint8 button, bool down)
{
    if (button < gamepadButtons) {
        joystickButtonChanged(id, button, down);
        return;
    }
    Uint8 bit = 0;
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        bit = SDL_HAT_UP;
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        bit = SDL_HAT_DOWN;
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        bit = SDL_HAT_LEFT;
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        bit = SDL_HAT_RIGHT;
        break;
    default:
        return;
    }
    // The entry exists already, because observe calls this only after isController has found it.
    OpenDevice& device = openDevices[id];
    // With up held (1), pressing right (2) gives 3, reported as 4500. Releasing up then leaves 2,
    // reported as 9000.
    device.dpad = down ? Uint8(device.dpad | bit) : Uint8(device.dpad & ~bit);
    joystickHatChanged(id, 0, hatAngle(device.dpad));
}

// Numbers the buttons left, right, middle, as DirectInput does; SDL counts the middle one before
// the right.
int mouseButtonIndex(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    default:
        return -1;
    }
}

// Registered with the host and called for each event before it becomes a window message. Apart
// from focus changes the events are fed whatever window they belong to, since this is the state of
// the whole machine.
void observe(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        keyChanged(sdl::keyCodesOf(event.key.keysym.scancode).scanCode, event.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION:
        // The relative motion is used, not the position, so it needs no mapping into the frame.
        mouseMoved(event.motion.xrel, event.motion.yrel);
        break;
    case SDL_MOUSEWHEEL:
        // SDL marks wheels whose direction the system has reversed; turning the sign back makes
        // them agree with the rest. A flipped y of -1 gives +120.
        wheelMoved(event.wheel.y * 120 * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouseButtonChanged(mouseButtonIndex(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED
            || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            if (HWND window = sdl::handleOf(event.window.windowID))
                windowActivated(window, event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        break;
    case SDL_JOYAXISMOTION:
        // For an opened controller the raw events are skipped here and in the two cases below:
        // their numbering is the device's own and would clash with the gamepad layout.
        if (!isController(event.jaxis.which))
            joystickAxisChanged(event.jaxis.which, event.jaxis.axis, stickValue(event.jaxis.value));
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (!isController(event.jbutton.which))
            joystickButtonChanged(event.jbutton.which, event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
        break;
    case SDL_JOYHATMOTION:
        if (!isController(event.jhat.which))
            joystickHatChanged(event.jhat.which, event.jhat.hat, hatAngle(event.jhat.value));
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (isController(event.caxis.which))
            controllerAxis(event.caxis.which, event.caxis.axis, event.caxis.value);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (isController(event.cbutton.which))
            controllerButton(
                event.cbutton.which, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_JOYDEVICEREMOVED:
        // For a removal SDL gives the instance id, the same key the other events use, and not a
        // device index.
        joystickDetached(event.jdevice.which);
        break;
    default:
        break;
    }
}

// The counts of a plain joystick need it open; one opened only to look is closed again.
JoystickInfo describe(int index)
{
    JoystickInfo info;
    info.id = SDL_JoystickGetDeviceInstanceID(index);
    const char* name = SDL_JoystickNameForIndex(index);
    info.name = name ? name : "Joystick";
    info.product = productOf(SDL_JoystickGetDeviceGUID(index));
    // A mapped controller has the same fixed layout whatever the hardware, so it need not be
    // opened to be described.
    if (SDL_IsGameController(index)) {
        info.subtype = DIDEVTYPEJOYSTICK_GAMEPAD;
        info.axes = gamepadAxes;
        info.buttons = gamepadButtons;
        info.hats = 1;
        return info;
    }
    info.subtype = subtypeOf(SDL_JoystickGetDeviceType(index));
    // Finds a joystick that is already open without taking a new reference. Only one opened below
    // may be closed at the end; closing the other would take it from its user.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(info.id);
    bool opened = false;
    if (!joystick) {
        joystick = SDL_JoystickOpen(index);
        opened = joystick != nullptr;
    }
    // If the joystick cannot be opened it is still listed, with all its counts at 0.
    if (joystick) {
        // The limits are the array sizes of JoystickState, so the counts never promise more than a
        // state can hold.
        info.axes = std::min(SDL_JoystickNumAxes(joystick), maxAxes);
        info.buttons = std::min(SDL_JoystickNumButtons(joystick), maxButtons);
        info.hats = std::min(SDL_JoystickNumHats(joystick), maxHats);
    }
    if (opened)
        SDL_JoystickClose(joystick);
    return info;
}

// SDL opens devices by index, and indices shift as devices come and go, while the id stays. The
// index is therefore looked up anew for each opening; -1 means the device is gone.
int indexOf(int id)
{
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
        if (SDL_JoystickGetDeviceInstanceID(index) == id)
            return index;
    return -1;
}

// Fills the state at the moment of opening, after which events keep it current. Slots the device
// lacks are left as the caller passed them. For a controller device.dpad must be set beforehand,
// since hat 0 is taken from it.
void readState(const OpenDevice& device, JoystickState& state)
{
    if (device.controller) {
        SDL_GameController* c = device.controller;
        state.axes[0] = stickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
        state.axes[1] = stickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        state.axes[2] = LONG(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT)) * 2;
        state.axes[3] = stickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
        state.axes[4] = stickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        state.axes[5] = LONG(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) * 2;
        for (int button = 0; button < gamepadButtons; ++button)
            state.buttons[button]
                = SDL_GameControllerGetButton(c, SDL_GameControllerButton(button)) ? 0x80 : 0;
        state.hats[0] = hatAngle(device.dpad);
        return;
    }
    SDL_Joystick* j = device.joystick;
    // The limits keep the writes inside the arrays: of a device with ten axes only the first eight
    // are read.
    for (int axis = 0; axis < std::min(SDL_JoystickNumAxes(j), maxAxes); ++axis)
        state.axes[axis] = stickValue(SDL_JoystickGetAxis(j, axis));
    for (int button = 0; button < std::min(SDL_JoystickNumButtons(j), maxButtons); ++button)
        state.buttons[button] = SDL_JoystickGetButton(j, button) ? 0x80 : 0;
    for (int hat = 0; hat < std::min(SDL_JoystickNumHats(j), maxHats); ++hat)
        state.hats[hat] = hatAngle(SDL_JoystickGetHat(j, hat));
}

class SdlInput final : public InputBackend {
public:
    SdlInput()
    {
        // Starting the controller subsystem starts SDL's joysticks as well. A failure is only
        // logged; the observer is added all the same, so keyboard and mouse keep working.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            log(2,
                (std::string("SDL cannot start its joysticks; none are offered: ") + SDL_GetError()).c_str());
        sdl::addEventObserver(observe);
    }

    std::vector<JoystickInfo> joysticks() override
    {
        std::vector<JoystickInfo> list;
        if (!SDL_WasInit(SDL_INIT_JOYSTICK))
            return list;
        // Lets SDL notice devices plugged in or removed since the last pump before they are
        // counted.
        SDL_JoystickUpdate();
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
            list.push_back(describe(index));
        return list;
    }

    bool openJoystick(int id, JoystickState& state) override
    {
        int index = indexOf(id);
        if (index < 0)
            return false;
        OpenDevice device;
        if (SDL_IsGameController(index)) {
            device.controller = SDL_GameControllerOpen(index);
            device.joystick = device.controller ? SDL_GameControllerGetJoystick(device.controller) : nullptr;
        } else {
            device.joystick = SDL_JoystickOpen(index);
        }
        // One test covers both kinds, since a controller that failed to open leaves joystick null.
        if (!device.joystick) {
            log(3, (std::string("SDL cannot open a joystick: ") + SDL_GetError()).c_str());
            return false;
        }
        if (device.controller) {
            // Picks up directions already held. Without this, pressing right while up was held
            // from before the opening would report 9000 instead of 4500.
            Uint8 dpad = SDL_HAT_CENTERED;
            if (SDL_GameControllerGetButton(device.controller, SDL_CONTROLLER_BUTTON_DPAD_UP))
                dpad |= SDL_HAT_UP;
            if (SDL_GameControllerGetButton(device.controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN))
                dpad |= SDL_HAT_DOWN;
            if (SDL_GameControllerGetButton(device.controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT))
                dpad |= SDL_HAT_LEFT;
            if (SDL_GameControllerGetButton(device.controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
                dpad |= SDL_HAT_RIGHT;
            device.dpad = dpad;
        }
        readState(device, state);
        // From here on isController knows the device, and its events take the controller path if
        // it is one.
        openDevices[id] = device;
        return true;
    }

    void closeJoystick(int id) override
    {
        auto found = openDevices.find(id);
        if (found == openDevices.end())
            return;
        // Closing a controller also releases the joystick it lent out, so exactly one of the two
        // is closed.
        if (found->second.controller)
            SDL_GameControllerClose(found->second.controller);
        else
            SDL_JoystickClose(found->second.joystick);
        openDevices.erase(found);
    }

    // Pumps the whole host, so window messages are posted too. The input itself comes back through
    // observe during that call.
    void pump() override { backend().pumpEvents(); }

    void captureMouse(HWND, bool captured) override
    {
        // Offscreen and dummy video drivers cannot hold the pointer; the motion still arrives.
        // A lost display connection can hold nothing, and would only be waited on.
        if (sdl::connectionLost())
            return;
        // SDL's relative mode hides the pointer and reports motion even at the window's edge.
        // Failing to leave the mode is not logged.
        if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) != 0 && captured)
            log(3, "SDL cannot hold the mouse pointer for an exclusive mouse.");
    }

    int layoutCharacter(int scanCode) override
    {
        SDL_Scancode key = sdl::sdlKeyOf(scanCode);
        if (key == SDL_SCANCODE_UNKNOWN)
            return 0;
        // Asks SDL's current layout for the key without modifiers, so letters come out in lower
        // case. Only printable ASCII passes: keys without a character, such as the arrows, have
        // codes far above 0x7F and give 0.
        SDL_Keycode code = SDL_GetKeyFromScancode(key);
        return code >= 0x20 && code < 0x7F ? int(code) : 0;
    }
};

}  // namespace

}  // namespace platform::input::sdlinput

namespace platform::sdl {

std::unique_ptr<input::InputBackend> createInput() { return std::make_unique<input::sdlinput::SdlInput>(); }

}  // namespace platform::sdl
