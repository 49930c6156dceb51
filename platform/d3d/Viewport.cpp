// Viewports: the description is checked (a clip volume of zero extent is refused, a
// zero-sized rectangle is accepted and draws nothing), lights are held with a reference, and
// Clear2 is done by the device the viewport belongs to.
#include "d3d/Viewport.h"
#include "d3d/Device.h"
#include "d3d/Resources.h"

#include <algorithm>
#include <cmath>

namespace platform::d3d {

// Keeps a viewport's description and lights, and passes clears on to its device. A light belongs
// to one viewport at a time: AddLight takes a reference and sets the light's back pointer, and
// DeleteLight or the destructor undoes both. An accepted description is reported to the device, if
// there is one.
std::span<const Viewport::Interface> Viewport::interfaces()
{
    static const Interface table[] = {answer<IDirect3DViewport3>(IID_IDirect3DViewport3)};
    return table;
}

Viewport::~Viewport()
{
    for (Light* light : addedLights) {
        // The back pointer is cleared before the release, which may end the light; one that others
        // still hold can then join another viewport.
        light->viewport = nullptr;
        light->Release();
    }
}

HRESULT Viewport::AddLight(IDirect3DLight* light)
{
    Light* ourLight = Light::from(light);
    if (!ourLight)
        return DDERR_INVALIDPARAMS;
    // This also refuses a light already in this viewport, so addedLights has no duplicates and the
    // single erase in DeleteLight is enough.
    if (ourLight->viewport)
        return D3DERR_LIGHTHASVIEWPORT;
    ourLight->AddRef();
    ourLight->viewport = this;
    addedLights.push_back(ourLight);
    return D3D_OK;
}

HRESULT Viewport::DeleteLight(IDirect3DLight* light)
{
    Light* ourLight = Light::from(light);
    if (!ourLight)
        return DDERR_INVALIDPARAMS;
    auto it = std::find(addedLights.begin(), addedLights.end(), ourLight);
    if (it == addedLights.end())
        return D3DERR_LIGHTNOTINTHISVIEWPORT;
    addedLights.erase(it);
    ourLight->viewport = nullptr;
    ourLight->Release();
    return D3D_OK;
}

HRESULT Viewport::SetViewport2(LPD3DVIEWPORT2 viewport)
{
    if (!viewport || viewport->dwSize != sizeof(D3DVIEWPORT2))
        return DDERR_INVALIDPARAMS;
    const D3DVIEWPORT2& v = *viewport;
    // Clip extents are tested by magnitude, so a negative height passes while zero and NaN fail. A
    // dwWidth of 65536 is the largest accepted.
    if (!std::isfinite(v.dvClipX) || !std::isfinite(v.dvClipY) || !(std::fabs(v.dvClipWidth) > 0)
        || !(std::fabs(v.dvClipHeight) > 0) || !std::isfinite(v.dvClipWidth) || !std::isfinite(v.dvClipHeight)
        || !std::isfinite(v.dvMinZ) || !std::isfinite(v.dvMaxZ) || v.dwWidth > 0x10000 || v.dwHeight > 0x10000
        || v.dwX > 0x10000 || v.dwY > 0x10000)
        return DDERR_INVALIDPARAMS;
    viewportDescription = v;
    descriptionSet = true;
    // The new description is stored before this call, so the device can already read it through
    // description().
    if (device)
        device->viewportChanged(this);
    return D3D_OK;
}

HRESULT Viewport::GetViewport2(LPD3DVIEWPORT2 viewport)
{
    if (!viewport || viewport->dwSize != sizeof(D3DVIEWPORT2))
        return DDERR_INVALIDPARAMS;
    *viewport = viewportDescription;
    return D3D_OK;
}

HRESULT Viewport::Clear2(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR colour, D3DVALUE z, DWORD)
{
    if (!device)
        return D3DERR_VIEWPORTHASNODEVICE;
    if ((count && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)))
        return DDERR_INVALIDPARAMS;
    return device->clear(*this, count, rects, flags, colour, z);
}

}  // namespace platform::d3d
