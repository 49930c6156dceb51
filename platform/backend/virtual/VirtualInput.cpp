// The virtual machine's input: joysticks that tests attach with their kind and controls, and
// their values. Keys, mouse and focus go straight into the DirectInput stand-in from the test API;
// nothing waits for a pump. US keyboard layout only.
#include "backend/virtual/VirtualInput.h"

#include <algorithm>
#include <vector>

namespace platform::input::virtualinput {

namespace {

struct Joystick {
    JoystickInfo info;
    bool opens = true;
    JoystickState state;
};

std::vector<Joystick> attached;
int nextId = 1;
bool captured = false;

Joystick* find(int id)
{
    for (Joystick& joystick : attached)
        if (joystick.info.id == id)
            return &joystick;
    return nullptr;
}

class VirtualInput final : public InputBackend {
public:
    std::vector<JoystickInfo> joysticks() override
    {
        std::vector<JoystickInfo> list;
        for (const Joystick& joystick : attached)
            list.push_back(joystick.info);
        return list;
    }

    bool openJoystick(int id, JoystickState& state) override
    {
        Joystick* joystick = find(id);
        if (!joystick || !joystick->opens)
            return false;
        state = joystick->state;
        return true;
    }

    void closeJoystick(int) override { }
    void pump() override { }
    void captureMouse(HWND, bool on) override { captured = on; }
    int layoutCharacter(int) override { return 0; }
};

}  // namespace

std::unique_ptr<InputBackend> create() { return std::make_unique<VirtualInput>(); }

int attach(const JoystickInfo& info, bool opens)
{
    Joystick joystick;
    joystick.info = info;
    joystick.info.id = nextId++;
    joystick.opens = opens;
    // Present axes rest in the middle of their range, as a centred stick does.
    for (int axis = 0; axis < std::min(info.axes, maxAxes); ++axis)
        joystick.state.axes[axis] = 32767;
    attached.push_back(joystick);
    return joystick.info.id;
}

void detach(int id)
{
    attached.erase(
        std::remove_if(attached.begin(), attached.end(), [id](const Joystick& j) { return j.info.id == id; }),
        attached.end());
    joystickDetached(id);
}

void setAxis(int id, int axis, LONG value)
{
    if (Joystick* joystick = find(id); joystick && axis >= 0 && axis < maxAxes)
        joystick->state.axes[axis] = value;
    joystickAxisChanged(id, axis, value);
}

void setButton(int id, int button, bool down)
{
    if (Joystick* joystick = find(id); joystick && button >= 0 && button < maxButtons)
        joystick->state.buttons[button] = down ? 0x80 : 0;
    joystickButtonChanged(id, button, down);
}

void setHat(int id, int hat, DWORD value)
{
    if (Joystick* joystick = find(id); joystick && hat >= 0 && hat < maxHats)
        joystick->state.hats[hat] = value;
    joystickHatChanged(id, hat, value);
}

bool mouseCaptured() { return captured; }

void reset()
{
    while (!attached.empty())
        detach(attached.front().info.id);
    captured = false;
}

}  // namespace platform::input::virtualinput
