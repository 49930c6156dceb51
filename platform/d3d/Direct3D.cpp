// The Direct3D object. The software (RGB) device is always there and takes 16-bit z-buffers;
// the hardware (HAL) device exists only where the virtual machine gives the display driver
// z-buffer formats, and is then this same rasteriser on video-memory surfaces.
#include "d3d/Direct3D.h"
#include "d3d/Device.h"
#include "d3d/Resources.h"
#include "d3d/Surfaces.h"
#include "d3d/Texture.h"
#include "d3d/Viewport.h"

#include "ddraw/DirectDraw.h"
#include "ddraw/Extensions.h"
#include "ddraw/Surface.h"
#include "host/Fault.h"

#include <mutex>
#include <new>
#include <vector>

namespace platform::d3d {
namespace {

// Supplies the Direct3D interfaces that DirectDraw objects and surfaces answer for, and then lists
// and creates the objects behind them. zBufferDepths alone decides whether a HAL device exists:
// EnumDevices, CreateDevice and EnumZBufferFormats consult it, so the three agree. The creating
// and listing methods first let fault::take inject a failure, then check their arguments, and only
// then do their work.
constexpr DWORD softwareDepth = 16;

// Writable arrays rather than string literals, because the enumeration callback takes non-const
// strings.
char softwareName[] = "RGB Emulation";
char softwareDescription[] = "Software rasteriser: 16-bit colour and z-buffer";
char hardwareName[] = "Direct3D HAL";
char hardwareDescription[] = "Virtual machine 3D hardware";

// The cast does not query for an interface, so the pointer passed in must already be the object's
// IDirectDraw4. The result is converted to IDirect3D3 before it is stored as void, so the caller
// may read it back as exactly that type.
HRESULT direct3DOf(IUnknown* directDraw, void** out)
{
    *out = static_cast<IDirect3D3*>(new (std::nothrow) Direct3D(static_cast<IDirectDraw4*>(directDraw)));
    return *out ? S_OK : E_OUTOFMEMORY;
}

bool hasHardware(const std::vector<DWORD>& halDepths) { return !halDepths.empty(); }

}  // namespace

void offerDirect3D()
{
    // Repeated or simultaneous calls register the interfaces a single time; a latecomer waits
    // until the registration is done.
    static std::once_flag once;
    std::call_once(once, [] {
        ddraw::provideDirectDrawInterface(IID_IDirect3D3, direct3DOf);
        ddraw::provideSurfaceInterface(IID_IDirect3DTexture2, textureOfSurface);
    });
}

std::span<const Direct3D::Interface> Direct3D::interfaces()
{
    // Static, so the returned span stays valid after the call.
    static const Interface table[] = {answer<IDirect3D3>(IID_IDirect3D3)};
    return table;
}

Direct3D::Direct3D(IDirectDraw4* directDraw)
    : directDraw(directDraw)
{
    // Paired with the Release in the destructor; driverOf and the owner check in CreateDevice use
    // this pointer for as long as the object lives.
    directDraw->AddRef();
}

Direct3D::~Direct3D() { directDraw->Release(); }

std::vector<DWORD> Direct3D::zBufferDepths(REFCLSID type) const
{
    const DisplayDriver* driver = ddraw::driverOf(directDraw);
    // The software depth does not depend on the driver. A missing driver or an unknown device type
    // falls through to the empty list, which callers read as not available.
    if (type == IID_IDirect3DRGBDevice)
        return {softwareDepth};
    if (type == IID_IDirect3DHALDevice && driver)
        return driver->halZBufferDepths;
    return {};
}

HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context)
{
    if (HRESULT injected = fault::take("IDirect3D3::EnumDevices"))
        return injected;
    if (!callback)
        return DDERR_INVALIDPARAMS;
    D3DDEVICEDESC hardware{}, software{};
    hardware.dwSize = software.dwSize = D3DDEVICEDESC_SIZE;
    // The hardware device is offered first, so a callback that takes the first match gets it.
    // Cancelling ends the list but still counts as success.
    if (hasHardware(zBufferDepths(IID_IDirect3DHALDevice))) {
        describeHardwareDevice(hardware, true);
        // A local copy, since the callback receives a non-const pointer and could write through
        // it.
        GUID guid = IID_IDirect3DHALDevice;
        if (callback(&guid, hardwareDescription, hardwareName, &hardware, &software, context)
            == D3DENUMRET_CANCEL)
            return D3D_OK;
    }
    describeHardwareDevice(hardware, false);
    describeSoftwareDevice(software);
    GUID guid = IID_IDirect3DRGBDevice;
    // This is the last device, so there is nothing left to cancel and the result is ignored.
    callback(&guid, softwareDescription, softwareName, &hardware, &software, context);
    return D3D_OK;
}

HRESULT Direct3D::CreateLight(IDirect3DLight** light, IUnknown* outer)
{
    if (HRESULT injected = fault::take("IDirect3D3::CreateLight"))
        return injected;
    // Aggregation is not supported: a non-null outer object is refused, here and in the other
    // creation methods.
    if (!light || outer)
        return DDERR_INVALIDPARAMS;
    *light = new (std::nothrow) Light();
    return *light ? D3D_OK : DDERR_OUTOFMEMORY;
}

HRESULT Direct3D::CreateMaterial(IDirect3DMaterial3** material, IUnknown* outer)
{
    if (HRESULT injected = fault::take("IDirect3D3::CreateMaterial"))
        return injected;
    if (!material || outer)
        return DDERR_INVALIDPARAMS;
    *material = new (std::nothrow) Material();
    return *material ? D3D_OK : DDERR_OUTOFMEMORY;
}

HRESULT Direct3D::CreateViewport(IDirect3DViewport3** viewport, IUnknown* outer)
{
    if (HRESULT injected = fault::take("IDirect3D3::CreateViewport"))
        return injected;
    if (!viewport || outer)
        return DDERR_INVALIDPARAMS;
    *viewport = new (std::nothrow) Viewport();
    return *viewport ? D3D_OK : DDERR_OUTOFMEMORY;
}

HRESULT Direct3D::CreateDevice(
    REFCLSID type, IDirectDrawSurface4* target, IDirect3DDevice3** device, IUnknown* outer)
{
    if (HRESULT injected = fault::take("IDirect3D3::CreateDevice"))
        return injected;
    if (!device || outer)
        return DDERR_INVALIDPARAMS;
    *device = nullptr;
    bool hardware = type == IID_IDirect3DHALDevice;
    if (!hardware && type != IID_IDirect3DRGBDevice)
        return D3DERR_INVALID_DEVICE;
    if (hardware && !hasHardware(zBufferDepths(type)))
        return D3DERR_INVALID_DEVICE;
    ddraw::Surface* surface = ddraw::Surface::from(target);
    // The target has to belong to the same DirectDraw object as this one and hold colour; a null
    // result from the conversion fails here too.
    if (!surface || surface->owner() != ddraw::DirectDraw::from(directDraw) || !isColourPlane(*surface))
        return DDERR_INVALIDPARAMS;
    if (HRESULT lost = surface->IsLost(); lost != DD_OK)
        return lost;
    // A z-buffer is optional, but one that is attached must have a usable depth format.
    ddraw::Surface* depth = attachedDepth(*surface);
    if (depth && !isDepthPlane(*depth))
        return DDERR_INVALIDPIXELFORMAT;
    // The hardware renders only from and into its own memory.
    if (hardware && (!surface->isVideoMemory() || (depth && !depth->isVideoMemory())))
        return D3DERR_ZBUFF_NEEDS_VIDEOMEMORY;
    Device* made = new (std::nothrow) Device(this, surface, hardware);
    if (!made)
        return DDERR_OUTOFMEMORY;
    *device = made;
    return D3D_OK;
}

HRESULT Direct3D::CreateVertexBuffer(
    LPD3DVERTEXBUFFERDESC desc, IDirect3DVertexBuffer** buffer, DWORD flags, IUnknown* outer)
{
    if (HRESULT injected = fault::take("IDirect3D3::CreateVertexBuffer"))
        return injected;
    if (!buffer || outer || flags != 0 || !desc || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC))
        return DDERR_INVALIDPARAMS;
    *buffer = nullptr;
    // A size of zero marks a vertex format that is not supported.
    if (!vertexSize(desc->dwFVF))
        return D3DERR_INVALIDVERTEXFORMAT;
    // 65536 is as many vertices as a 16-bit index can reach.
    if (desc->dwNumVertices == 0 || desc->dwNumVertices > 65536)
        return DDERR_INVALIDPARAMS;
    *buffer = new (std::nothrow) VertexBuffer(*desc);
    return *buffer ? D3D_OK : DDERR_OUTOFMEMORY;
}

HRESULT Direct3D::EnumZBufferFormats(REFCLSID type, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context)
{
    if (HRESULT injected = fault::take("IDirect3D3::EnumZBufferFormats"))
        return injected;
    if (!callback)
        return DDERR_INVALIDPARAMS;
    if (type != IID_IDirect3DRGBDevice && type != IID_IDirect3DHALDevice)
        return D3DERR_INVALID_DEVICE;
    for (DWORD depth : zBufferDepths(type)) {
        DDPIXELFORMAT format{};
        format.dwSize = sizeof(DDPIXELFORMAT);
        format.dwFlags = DDPF_ZBUFFER;
        format.dwZBufferBitDepth = depth;
        // Sets the low depth bits: 16 gives 0xFFFF and 24 gives 0xFFFFFF. A depth of 32 is handled
        // apart because shifting a 32-bit value by 32 is undefined.
        format.dwZBitMask = depth >= 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
        if (callback(&format, context) == D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

HRESULT Direct3D::EvictManagedTextures()
{
    if (HRESULT injected = fault::take("IDirect3D3::EvictManagedTextures"))
        return injected;
    return D3D_OK;
}

}  // namespace platform::d3d
