// Cameras: the viewport and its clearing, the view built from the eye's position and
// orientation, the fixed projection installed on activation, the lights of the viewport, the
// sound listener that follows the eye, and newCamera.
#include "gfx3d/CameraImpl.h"

#include "console/ConsoleImpl.h"
#include "core/Tracking.h"
#include "gfx2d/ScreenDisplay.h"
#include "gfx3d/LightImpl.h"
#include "gfx3d/Screen3DImpl.h"
#include "torvik/Object3D.h"
#include "torvik/Report.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr float nearPlane = 1.0f;
constexpr float farPlane = 150000.0f;
// Passed to clear as the colour, this picks the stored background, so it cannot itself be used as
// a clearing colour.
constexpr unsigned useBackground = 0xFFFFFFFF;

// Adds in 64 bits and then clamps, so a far edge past the int range stops at INT32_MAX instead of
// turning negative.
LONG clampedSum(int a, int b)
{
    int64_t sum = int64_t(a) + b;
    return static_cast<LONG>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Relies on Matrix3D having the layout of D3DMATRIX, sixteen floats row by row. The result points
// into `m`, which must outlive the call it is passed to.
LPD3DMATRIX d3dMatrix(Matrix3D& m) { return reinterpret_cast<LPD3DMATRIX>(&m); }

}  // namespace

// `up` need not be at right angles to `direction`, as u is rebuilt from d and r, but it must not
// be parallel to it, or the cross product vanishes. The last row moves the eye to the origin: from
// (0, 0, -5) looking along +z, _43 is 5, so the world's origin lies 5 ahead.
Matrix3D lookAlongMatrix(const Vector3D& position, const Vector3D& direction, const Vector3D& up)
{
    Vector3D d = normalize(direction);
    Vector3D r = normalize(cross(up, direction));
    Vector3D u = cross(d, r);
    return {r.x, u.x, d.x, 0, r.y, u.y, d.y, 0, r.z, u.z, d.z, 0, -dot(r, position), -dot(u, position),
        -dot(d, position), 1};
}

// _34 copies the depth into w, and the divide by w gives perspective. Depth 1 maps to 0 and depth
// 150000 to 1. At depth 10 the picture reaches 5 to each side and 3.75 up and down, which is the
// 4:3 shape.
Matrix3D cameraProjection()
{
    // Worked out in double because q is only about 0.000007 above 1.
    const double q = double(farPlane) / (double(farPlane) - nearPlane);
    Matrix3D projection{};
    projection._11 = 2.0f * nearPlane;
    projection._22 = static_cast<float>(8.0 / 3.0 * nearPlane);
    projection._33 = static_cast<float>(q);
    projection._34 = 1.0f;
    projection._43 = static_cast<float>(-q * nearPlane);
    return projection;
}

CameraImpl::CameraImpl(Screen3DImpl& screen, IDirectSound3DListener* listener, int width, int height)
    : screen(screen)
    , view(identityMatrix)
    , listener(listener)
{
    lastResult = screen.getDirect3D()->CreateViewport(&viewport, nullptr);
    if (FAILED(lastResult)) {
        viewport = nullptr;
        return;
    }
    ReportInfo("Created viewport.", 1);
    // The viewport has to belong to the device before setViewport can set its rectangle.
    lastResult = screen.getDevice()->AddViewport(viewport);
    if (FAILED(lastResult))
        return;
    setViewport(0, 0, width, height);
}

CameraImpl::~CameraImpl()
{
    // The screen is asked afresh: a camera released after its console is gone outlives it.
    if (Screen3DImpl* current = currentScreen3D(); current && current->getCamera() == this)
        current->setCamera(nullptr);
    if (viewport)
        viewport->Release();
}

int CameraImpl::release()
{
    if (unregisterInterface(this) == 0)
        delete this;
    return 0;
}

const char* CameraImpl::getTypeName() { return "Camera"; }

// Pending sound settings are committed even when there is no viewport, but a failed commit ends
// the call before anything is cleared. A successful clear still returns lastResult, so an earlier
// failure shows up here.
HRESULT CameraImpl::clear(unsigned colour, int target, int zBuffer)
{
    if (colour == useBackground)
        colour = background;
    // Clearing starts each frame, so this is where the frame's deferred sound changes land.
    if (listener) {
        if (HRESULT result = listener->CommitDeferredSettings(); FAILED(result))
            return result;
    }
    if (!viewport)
        return lastResult;
    DWORD flags = (target ? D3DCLEAR_TARGET : 0) | (zBuffer ? D3DCLEAR_ZBUFFER : 0);
    // Depth is cleared to 1.0, the value the projection gives the far plane, so whatever is drawn
    // nearer passes.
    HRESULT result = viewport->Clear2(1, &clearRect, flags, colour, 1.0f, 0);
    return FAILED(result) ? result : lastResult;
}

int CameraImpl::reserved3() { return 0; }
int CameraImpl::reserved4() { return 0; }

HRESULT CameraImpl::setViewport(int x, int y, int width, int height)
{
    // A rectangle reaching off the screen is Direct3D's to cut; one of negative extent is no
    // rectangle at all.
    if (x < 0 || y < 0 || width < 0 || height < 0)
        return DDERR_INVALIDPARAMS;
    if (!viewport)
        return lastResult;
    clearRect.x1 = x;
    clearRect.y1 = y;
    clearRect.x2 = clampedSum(x, width);
    clearRect.y2 = clampedSum(y, height);
    viewportDesc = {};
    viewportDesc.dwSize = sizeof viewportDesc;
    viewportDesc.dwX = static_cast<DWORD>(x);
    viewportDesc.dwY = static_cast<DWORD>(y);
    viewportDesc.dwWidth = static_cast<DWORD>(width);
    viewportDesc.dwHeight = static_cast<DWORD>(height);
    // The clip volume runs from -1 to 1 across and from 1 down to -1, the range the projection
    // produces, so Direct3D adds no scaling of its own.
    viewportDesc.dvClipX = -1.0f;
    viewportDesc.dvClipY = 1.0f;
    viewportDesc.dvClipWidth = 2.0f;
    viewportDesc.dvClipHeight = 2.0f;
    viewportDesc.dvMinZ = 0.0f;
    viewportDesc.dvMaxZ = 1.0f;
    return lastResult = viewport->SetViewport2(&viewportDesc);
}

// The view is stored before the device is asked, so toCameraSpace follows the new placement even
// if the device refuses it.
HRESULT CameraImpl::installView()
{
    view = lookAlongMatrix(position, direction, up);
    IDirect3DDevice3* device = screen.getDevice();
    lastResult
        = device ? device->SetTransform(D3DTRANSFORMSTATE_VIEW, d3dMatrix(view)) : D3DERR_INVALID_DEVICE;
    return lastResult;
}

HRESULT CameraImpl::setPosition(float x, float y, float z)
{
    position = {x, y, z};
    installView();
    // Deferred, so position, orientation and velocity take effect together at the next clear. The
    // listener's own result is not kept; lastResult tells of the view transform only.
    if (listener)
        listener->SetPosition(x, y, z, DS3D_DEFERRED);
    return lastResult;
}

HRESULT CameraImpl::setOrientation(float dx, float dy, float dz, float ux, float uy, float uz)
{
    direction = {dx, dy, dz};
    up = {ux, uy, uz};
    installView();
    if (listener)
        listener->SetOrientation(dx, dy, dz, ux, uy, uz, DS3D_DEFERRED);
    return lastResult;
}

Vector3D CameraImpl::getDirection() { return direction; }

HRESULT CameraImpl::setVelocity(float speed)
{
    if (listener) {
        // The direction is used at the length it was given: (0, 0, 2) with speed 3 yields (0, 0,
        // 6). A later setOrientation does not turn a velocity already set.
        Vector3D velocity = direction * speed;
        listener->SetVelocity(velocity.x, velocity.y, velocity.z, DS3D_DEFERRED);
    }
    return lastResult;
}

HRESULT CameraImpl::addLight(Light* light)
{
    // The cast relies on each Light being a LightImpl. One whose creation Direct3D refused has no
    // light to give and is turned away like null.
    IDirect3DLight* d3dLight = light ? static_cast<LightImpl*>(light)->getD3DLight() : nullptr;
    if (!d3dLight || !viewport)
        return DDERR_INVALIDPARAMS;
    return viewport->AddLight(d3dLight);
}

HRESULT CameraImpl::removeLight(Light* light)
{
    IDirect3DLight* d3dLight = light ? static_cast<LightImpl*>(light)->getD3DLight() : nullptr;
    if (!d3dLight || !viewport)
        return DDERR_INVALIDPARAMS;
    return viewport->DeleteLight(d3dLight);
}

// Takes the eye from the matrix rows: the fourth is position, the third forward, the second up.
// setOrientation rebuilds the view from both parts, so its result covers the whole move.
HRESULT CameraImpl::followMatrix(const Matrix3D* m)
{
    if (!m)
        return DDERR_INVALIDPARAMS;
    setPosition(m->_41, m->_42, m->_43);
    return setOrientation(m->_31, m->_32, m->_33, m->_21, m->_22, m->_23);
}

// Installs the viewport and projection; the view is sent by setPosition and setOrientation. A
// camera that is already current returns without touching the device.
HRESULT CameraImpl::activate()
{
    if (screen.getCamera() == this)
        return 0;
    IDirect3DDevice3* device = screen.getDevice();
    if (!device || !viewport)
        return FAILED(lastResult) ? lastResult : D3DERR_INVALID_DEVICE;
    screen.setCamera(this);
    lastResult = device->SetCurrentViewport(viewport);
    if (FAILED(lastResult))
        return lastResult;
    Matrix3D projection = cameraProjection();
    return lastResult = device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, d3dMatrix(projection));
}

HRESULT CameraImpl::getLastError() { return lastResult; }
Vector3D CameraImpl::getPosition() { return position; }

Vector3D CameraImpl::toCameraSpaceOf(const Object3D* object)
{
    if (!object)
        return {};
    // Only the translation row is used, so the answer is where the object's origin lies as seen
    // from the eye, whatever its rotation.
    const Matrix3D& m = object->getMatrix();
    return transformPoint({m._41, m._42, m._43}, view);
}

Vector3D CameraImpl::toCameraSpace(const Vector3D* point)
{
    return point ? transformPoint(*point, view) : Vector3D();
}

// `background` is kept in the form splitColor returns, which clear passes to Direct3D as it is;
// makeColor turns it back into a display pixel. Without a display this answers 0, and the setter
// leaves the old value.
unsigned CameraImpl::getBackgroundColor()
{
    ConsoleImpl* console = currentConsole();
    DisplayScreen* display = console ? console->getDisplayScreen() : nullptr;
    return display ? display->makeColor(static_cast<unsigned long>(background)) : 0;
}

void CameraImpl::setBackgroundColor(unsigned colour)
{
    ConsoleImpl* console = currentConsole();
    DisplayScreen* display = console ? console->getDisplayScreen() : nullptr;
    if (display)
        background = static_cast<unsigned>(display->splitColor(static_cast<unsigned short>(colour)));
}

Camera* newCamera()
{
    ConsoleImpl* console = currentConsole();
    Screen3DImpl* screen = currentScreen3D();
    // The constructor uses the 3D interface and the device unchecked, so they are tested here.
    // Sound is optional: without it the camera has no listener.
    if (!console || !screen || !screen->getDirect3D() || !screen->getDevice() || !console->getDisplayScreen())
        return nullptr;
    SoundDevice* sound = console->getSoundDevice();
    DisplayScreen* display = console->getDisplayScreen();
    auto* camera = new CameraImpl(
        *screen, sound ? sound->getListener() : nullptr, display->getWidth(), display->getHeight());
    // Registered even if the viewport failed, so the caller should ask getLastError. Release pairs
    // with this registration.
    registerInterface(camera);
    return camera;
}
