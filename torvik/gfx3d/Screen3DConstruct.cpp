// Building the 3D screen, step by step: Direct3D from the screen's DirectDraw object, the device
// type, a z-buffer attached to the back buffer (with the fall-back from the hardware device to
// the software one when the hardware offers no z-buffer format), the device, its default
// material and render states, and the quad. The first failure ends construction.
#include "gfx2d/OffscreenBitmap.h"
#include "gfx2d/ScreenDisplay.h"
#include "gfx3d/Screen3DImpl.h"
#include "torvik/Report.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD zBufferDescFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;

// The enumeration callback receives a single untyped pointer, so the place for the format and the
// found flag travel together in this struct.
struct FormatSearch {
    DDPIXELFORMAT* format;
    bool found;
};

// Takes the first format that is a plain z-buffer (no stencil or other bits).
HRESULT takeFirstZBufferFormat(LPDDPIXELFORMAT format, LPVOID context)
{
    auto* search = static_cast<FormatSearch*>(context);
    if (format->dwFlags != DDPF_ZBUFFER)
        return D3DENUMRET_OK;
    *search->format = *format;
    // The format was copied above because the enumeration owns the one passed in. The flag tells a
    // match from an enumeration that ended without one, and the cancel below keeps a later format
    // from replacing the first.
    search->found = true;
    char line[64];
    std::snprintf(line, sizeof line, "ZBuffer format found: %g bits.", double(format->dwZBufferBitDepth));
    ReportInfo(line, 4);
    return D3DENUMRET_CANCEL;
}

}  // namespace

Screen3DImpl::Screen3DImpl(DisplayScreen& screen)
{
    // The back buffer's place decides the first choice of device, as a hardware device cannot
    // render into system memory. createZBuffer may still turn this to 1, so later steps read the
    // member and do not ask the screen again.
    software = screen.isInSystemMemory();
    if (HRESULT result = createDirect3D(screen.getDirectDraw()); FAILED(result)) {
        lastResult = result;
        ReportError(result, "Failed to create Direct3D");
        return;
    }
    if (software) {
        ReportInfo("Trying to create software device.", 2);
        deviceGuid = &IID_IDirect3DRGBDevice;
    } else {
        ReportInfo("Trying to create hardware device.", 2);
        deviceGuid = &IID_IDirect3DHALDevice;
    }
    // The z-buffer has to be attached to the back buffer before createDevice runs, since a
    // Direct3D device takes up the depth buffer its render target has at creation.
    if (createZBuffer(screen) != 0) {
        lastResult = TORVIK_NO_ZBUFFER;
        ReportError(0, "Failed to create ZBuffer.");
        return;
    }
    // Passed on after createZBuffer, which may have changed the software flag. The destructor
    // withdraws this pointer before it releases the z-buffer.
    setRenderTargetSource(zBuffer, software != 0);
    if (createDevice(screen.getSurface()) != 0) {
        lastResult = TORVIK_NO_3D_DEVICE;
        ReportError(0, "Failed to create D3D Device.");
        return;
    }
    // GetCaps reads dwSize to learn which layout it is to fill, so both sizes must be set before
    // the call.
    halCaps.dwSize = D3DDEVICEDESC_SIZE;
    helCaps.dwSize = D3DDEVICEDESC_SIZE;
    device->GetCaps(&halCaps, &helCaps);
    createDefaultMaterial();
    setInitialStates();
    setUpQuad();
}

HRESULT Screen3DImpl::createDirect3D(IDirectDraw4* directDraw)
{
    if (!directDraw)
        return DDERR_INVALIDOBJECT;
    // On success direct3D holds a reference of its own, given back in the destructor.
    return directDraw->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&direct3D));
}

bool Screen3DImpl::findZBufferFormat()
{
    FormatSearch search{&zBufferFormat, false};
    // deviceGuid must be set by now, because the formats listed are those of that device. The
    // callback writes straight into zBufferFormat through the search struct.
    direct3D->EnumZBufferFormats(*deviceGuid, takeFirstZBufferFormat, &search);
    return search.found;
}

int Screen3DImpl::createZBuffer(DisplayScreen& screen)
{
    bool found = findZBufferFormat();
    // The pointer comparison works because deviceGuid is set to the address of one of the two
    // identifiers. Changing software here as well puts the z-buffer in system memory and makes
    // createDevice skip the hardware attempt.
    if (!found && deviceGuid == &IID_IDirect3DHALDevice) {
        ReportWarning(0, "No 3D Hardware detected.  Attempting to create 3D Software device.", 2);
        software = 1;
        deviceGuid = &IID_IDirect3DRGBDevice;
        found = findZBufferFormat();
    }
    if (!found) {
        ReportError(0, "No ZBuffer bit depth available.");
        return TORVIK_NO_ZBUFFER;
    }

    IDirectDraw4* directDraw = screen.getDirectDraw();
    DDCAPS hardware{}, emulation{};
    hardware.dwSize = emulation.dwSize = sizeof(DDCAPS);
    directDraw->GetCaps(&hardware, &emulation);
    // Support from either the hardware or the emulation layer is enough, so the two sets of
    // capability bits are joined before the test.
    if (!((hardware.ddsCaps.dwCaps | emulation.ddsCaps.dwCaps) & DDSCAPS_ZBUFFER)) {
        ReportError(0, "DirectDraw has no ZBuffer capabilities.");
        return TORVIK_NO_ZBUFFER;
    }

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = zBufferDescFlags;
    if (software) {
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
        ReportInfo("Attempting to create zbuffer in system memory.", 1);
    } else {
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        ReportInfo("Attempting to create zbuffer in video memory.", 1);
    }
    desc.dwWidth = static_cast<DWORD>(screen.getWidth());
    desc.dwHeight = static_cast<DWORD>(screen.getHeight());
    desc.ddpfPixelFormat = zBufferFormat;
    if (FAILED(directDraw->CreateSurface(&desc, &zBuffer, nullptr))) {
        zBuffer = nullptr;
        ReportWarning(0, "Failed to create ZBuffer, retry in system memory.", 1);
        // Just the memory kind changes for the second attempt; size and pixel format are used
        // again from the same description.
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
        if (FAILED(directDraw->CreateSurface(&desc, &zBuffer, nullptr))) {
            zBuffer = nullptr;
            return TORVIK_NO_ZBUFFER;
        }
    }
    ReportInfo("Created ZBuffer.", 1);
    IDirectDrawSurface4* backBuffer = screen.getSurface();
    // The back buffer takes its own reference to the attached surface. The one in zBuffer remains
    // ours, and after a failed attachment the destructor still releases it.
    if (!backBuffer || FAILED(backBuffer->AddAttachedSurface(zBuffer))) {
        ReportError(0, "Failed to attach zbuffer.");
        return TORVIK_NO_ZBUFFER;
    }
    ReportInfo("Added zbuffer to back buffer.", 1);
    return 0;
}

int Screen3DImpl::createDevice(IDirectDrawSurface4* backBuffer)
{
    // A failed hardware device falls to the software one without changing the software flag.
    if (!software) {
        // The software flag, not deviceGuid, decides whether hardware is tried.
        if (SUCCEEDED(direct3D->CreateDevice(IID_IDirect3DHALDevice, backBuffer, &device, nullptr))) {
            ReportInfo("Created HAL D3D Device", 1);
            return 0;
        }
        device = nullptr;
    }
    if (SUCCEEDED(direct3D->CreateDevice(IID_IDirect3DRGBDevice, backBuffer, &device, nullptr))) {
        ReportInfo("Created RGB D3D Device", 1);
        return 0;
    }
    device = nullptr;
    return TORVIK_NO_3D_DEVICE;
}

void Screen3DImpl::createDefaultMaterial()
{
    // A missing default material does not fail construction: the pointer stays null, the material
    // light state is left unset and the remaining steps run.
    if (FAILED(direct3D->CreateMaterial(&defaultMaterial, nullptr))) {
        defaultMaterial = nullptr;
        return;
    }
    ReportInfo("Created Material.", 1);
    D3DMATERIAL none{};
    none.dwSize = sizeof none;
    defaultMaterial->SetMaterial(&none);
    D3DMATERIALHANDLE handle = 0;
    // A material handle is valid for one device, so this step needs the device to exist already.
    defaultMaterial->GetHandle(device, &handle);
    device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle);
}

void Screen3DImpl::setInitialStates()
{
    // The software device renders plainly: point sampling, the texture's colour as it stands,
    // no dithering or highlights. Hardware gets the better picture.
    device->SetLightState(D3DLIGHTSTATE_AMBIENT, 0x00101010);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Modulate multiplies texture by vertex colour, so a texel of 0.5 under a diffuse of 0.5 gives
    // 0.25; selecting the first argument leaves it at 0.5.
    device->SetTextureStageState(0, D3DTSS_COLOROP, software ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, software ? D3DTFN_POINT : D3DTFN_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, software ? D3DTFG_POINT : D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, software ? D3DTFP_POINT : D3DTFP_LINEAR);
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    lastResult = setDepthTest(1, 1);
    lastResult = device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    lastResult = device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, software ? FALSE : TRUE);
    lastResult = device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, software ? FALSE : TRUE);
    // SetTransform takes a pointer to non-const, hence the local copy. The cast relies on Matrix3D
    // having the layout of D3DMATRIX, sixteen floats in a row.
    Matrix3D world = identityMatrix;
    lastResult = device->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&world));
}

void Screen3DImpl::setUpQuad()
{
    for (D3DTLVERTEX& corner : quad) {
        // These vertices are already in screen space, where depth runs from 0 at the front to 1 at
        // the back, so 0.1 lies near the front. The rhw of 10 is the reciprocal of a w of 0.1;
        // being equal at all corners, it makes the texture spread evenly, without perspective.
        corner.sz = 0.1f;
        corner.rhw = 10.0f;
        corner.color = 0xFFFFFFFF;
        corner.specular = 0;
    }
    // Both triangles share the diagonal from corner 0 to corner 2 and run clockwise on screen,
    // which Direct3D's default culling keeps.
    const WORD order[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(quadIndices, order, sizeof order);
}

Screen3DImpl::~Screen3DImpl()
{
    // The shared pointer is withdrawn while the surface still exists. The null tests here and
    // below let a screen whose construction stopped early be destroyed as well.
    if (zBuffer)
        setRenderTargetSource(nullptr, false);
    if (defaultMaterial)
        defaultMaterial->Release();
    if (zBuffer)
        zBuffer->Release();
    if (device)
        device->Release();
    if (direct3D)
        direct3D->Release();
}
