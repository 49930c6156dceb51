// The 3D screen's operations (scenes, the quad, ambient light, fog, depth test, render target,
// the batch) and initScreen3D, which attaches it to the console.
#include "console/ConsoleImpl.h"
#include "gfx2d/ScreenDisplay.h"
#include "gfx3d/Screen3DImpl.h"
#include "torvik/Camera.h"
#include "torvik/Drawable.h"
#include "torvik/Report.h"
#include "torvik/Texture.h"

#include <bit>

namespace {

// Direct3D light states take a DWORD, so a float travels as its bit pattern and not as a converted
// number: 1.0f goes in as 0x3F800000, where a cast would give 1.
DWORD floatBits(float value) { return std::bit_cast<DWORD>(value); }

}  // namespace

IDirect3DDevice3* Screen3DImpl::getDevice() { return device; }
int Screen3DImpl::getLastResult() { return lastResult; }

HRESULT Screen3DImpl::beginScene()
{
    // The device is null when construction stopped before or at createDevice, so the methods that
    // draw or set states test it first.
    if (!device)
        return D3DERR_INVALID_DEVICE;
    return device->BeginScene();
}

int Screen3DImpl::clearViewport(Camera* camera)
{
    if (!camera)
        return DDERR_INVALIDPARAMS;
    return camera->clear(0, 1, 1);
}

void Screen3DImpl::drawQuad(
    Texture* texture, const Rect* screen, const float* uvTopLeft, const float* uvBottomRight)
{
    if (!device || !screen || !uvTopLeft || !uvBottomRight)
        return;
    // The rectangle's values are the corners themselves; the fill rule leaves the right column
    // and the bottom row out, as callers sizing a quad to its texture expect.
    const float left = static_cast<float>(screen->left), top = static_cast<float>(screen->top);
    const float right = static_cast<float>(screen->right), bottom = static_cast<float>(screen->bottom);
    // Corners run clockwise from the top left, the order quadIndices counts on: triangle 0, 1, 2
    // is the upper right half and 0, 2, 3 the lower left.
    const float corners[4][4] = {
        {left, top, uvTopLeft[0], uvTopLeft[1]},
        {right, top, uvBottomRight[0], uvTopLeft[1]},
        {right, bottom, uvBottomRight[0], uvBottomRight[1]},
        {left, bottom, uvTopLeft[0], uvBottomRight[1]},
    };
    for (int i = 0; i < 4; ++i) {
        // Position and texture coordinates change with the call; depth, rhw and colours stay as
        // setUpQuad stored them.
        quad[i].sx = corners[i][0];
        quad[i].sy = corners[i][1];
        quad[i].tu = corners[i][2];
        quad[i].tv = corners[i][3];
    }
    // A null texture draws the quad untextured, in the quad's white.
    if (texture != currentTexture) {
        // currentTexture mirrors what stage 0 holds and saves a repeated SetTexture. Code that
        // sets stage 0 by another way must call setCurrentTexture too, or this test skips a change
        // that is needed.
        device->SetTexture(0, texture ? texture->getD3DTexture() : nullptr);
        currentTexture = texture;
    }
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, quad, 4, quadIndices, 6, 0);
}

void Screen3DImpl::forgetTexture(Texture* texture)
{
    if (!texture || texture != currentTexture)
        return;
    if (device)
        device->SetTexture(0, nullptr);
    currentTexture = nullptr;
}

HRESULT Screen3DImpl::endScene()
{
    if (!device) {
        batch.discard();
        return D3DERR_INVALID_DEVICE;
    }
    // Collected draws must go out before EndScene, because Direct3D accepts drawing only between
    // BeginScene and EndScene.
    if (batch.isCollecting())
        batch.flush(device);
    return device->EndScene();
}

HRESULT Screen3DImpl::setAmbient(unsigned colour)
{
    if (!device)
        return D3DERR_INVALID_DEVICE;
    return lastResult = device->SetLightState(D3DLIGHTSTATE_AMBIENT, colour);
}

int Screen3DImpl::setFog(unsigned colour, float start, float end, int enable)
{
    if (!device)
        return TORVIK_STATE_REFUSED;
    // Switching fog off touches the enable state alone; colour, mode and distances stay set in the
    // device.
    if (!enable)
        return FAILED(device->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE)) ? TORVIK_STATE_REFUSED : 0;
    if (FAILED(device->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE)))
        return TORVIK_STATE_REFUSED;
    device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, colour);
    device->SetLightState(D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR);
    // Linear fog grows evenly between the two distances: with start 10 and end 110, a point at 60
    // is half fogged.
    device->SetLightState(D3DLIGHTSTATE_FOGSTART, floatBits(start));
    device->SetLightState(D3DLIGHTSTATE_FOGEND, floatBits(end));
    // Range fog measures the true distance from the eye instead of the depth, so fog does not
    // shift as the view turns. It is asked for where the caps read at construction report it.
    if (halCaps.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_FOGRANGE)
        device->SetRenderState(D3DRENDERSTATE_RANGEFOGENABLE, TRUE);
    return 0;
}

int Screen3DImpl::evictTextures()
{
    // Drops the video memory copies of managed textures; Direct3D loads them again from its system
    // memory copies when they are next used.
    if (direct3D)
        direct3D->EvictManagedTextures();
    return 0;
}

HRESULT Screen3DImpl::setRenderTarget(Drawable* target)
{
    if (!device)
        return D3DERR_INVALID_DEVICE;
    // A null target and a target without a surface end in the same error, before the device is
    // touched.
    IDirectDrawSurface4* surface = target ? target->getSurface() : nullptr;
    if (!surface)
        return DDERR_INVALIDPARAMS;
    return lastResult = device->SetRenderTarget(surface, 0);
}

HRESULT Screen3DImpl::setDepthTest(int enable, int write)
{
    if (!device)
        return D3DERR_INVALID_DEVICE;
    // A negative argument leaves its state alone: (1, 0) tests depth without writing it, and (-1,
    // 0) just stops the writes. Both states are tried even when the first fails, and the first
    // failure is the one returned.
    HRESULT firstFailure = D3D_OK, last = D3D_OK;
    if (enable >= 0) {
        last = device->SetRenderState(D3DRENDERSTATE_ZENABLE, enable != 0 ? D3DZB_TRUE : D3DZB_FALSE);
        if (FAILED(last))
            firstFailure = last;
    }
    if (write >= 0) {
        last = device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, write != 0 ? TRUE : FALSE);
        if (FAILED(last) && SUCCEEDED(firstFailure))
            firstFailure = last;
    }
    lastResult = FAILED(firstFailure) ? firstFailure : last;
    return lastResult;
}

int Screen3DImpl::beginBatch()
{
    batch.start();
    return 0;
}

int Screen3DImpl::flushBatch()
{
    if (device)
        batch.flush(device);
    else
        batch.discard();
    return 0;
}

bool Screen3DImpl::isBatching() { return batch.isCollecting(); }

Screen3DImpl* currentScreen3D()
{
    // The static cast requires that whatever the console stores as its 3D screen is a
    // Screen3DImpl, as initScreen3D makes it.
    ConsoleImpl* console = currentConsole();
    return console ? static_cast<Screen3DImpl*>(console->getScreen3D()) : nullptr;
}

void destroyScreen3D(Screen3D* screen) { delete static_cast<Screen3DImpl*>(screen); }

Screen3D* initScreen3D()
{
    ConsoleImpl* console = currentConsole();
    if (!console)
        return nullptr;
    // A console gets one 3D screen; a later call finds it here and returns the same object.
    if (!console->getScreen3D()) {
        DisplayScreen* screen = console->getDisplayScreen();
        if (!screen)
            return nullptr;
        console->setScreen3D(new Screen3DImpl(*screen));
    }
    // A screen whose construction failed is reported but stays attached and is returned, so
    // callers have to check getLastResult and not just the pointer.
    if (console->getScreen3D()->getLastResult() != 0)
        ReportError(0, "Failed to create 3D Screen.");
    return console->getScreen3D();
}
