// The mouse's pointer: drawing it (the built-in image until the caller sets one) and the system
// pointer's position on a windowed screen.
#include "console/MouseDevice.h"

#include "console/PointerImage.h"
#include "gfx2d/Bitmap.h"
#include "gfx2d/Display.h"

namespace {
MouseDevice* theConsoleMouse = nullptr;
}  // namespace

void setConsoleMouse(MouseDevice* mouse) { theConsoleMouse = mouse; }

MouseDevice* consoleMouse() { return theConsoleMouse; }

void MouseDevice::drawPointer(Drawable* target)
{
    // On a windowed screen the system draws its own pointer.
    if (followsSystemPointer())
        return;
    if (!pointer) {
        if (Drawable* image = loadBuiltInPointer()) {
            image->setColorKey(getColor(0, 0, 248));
            setPointerImage(image, 1, 1);
            image->release();
        }
    }
    if (pointer && target)
        target->blit(pointer, x - hotX, y - hotY, 0, 0, -1, -1, -1);
}

void MouseDevice::drawPointerOnScreen() { drawPointer(displayScreen()); }

int MouseDevice::setSystemPointerPosition(int newX, int newY)
{
    if (!followsSystemPointer())
        return 0;
    if (newX >= 0 && newX < clientWidth && newY >= 0 && newY < clientHeight) {
        x = newX;
        y = newY;
        return 0;
    }
    x = -100;
    y = -100;
    return 1;
}

int setWindowsPointerPosition(int x, int y)
{
    MouseDevice* mouse = consoleMouse();
    return mouse ? mouse->setSystemPointerPosition(x, y) : 0;
}
