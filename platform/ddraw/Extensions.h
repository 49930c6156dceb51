// How other stand-ins of the platform layer join the DirectDraw objects: the Direct3D stand-in
// answers QueryInterface of a DirectDraw object (IDirect3D3) and of a surface
// (IDirect3DTexture2) through providers registered here, and reads the display driver a
// DirectDraw object stands for (its z-buffer formats and 3D capability).
#pragma once

#include "backend/Display.h"
#include "platform/ddraw.h"

namespace platform::ddraw {

// Makes the interface `iid` for `object` (an IDirectDraw4 or IDirectDrawSurface4) into *out,
// with a reference for the caller.
using InterfaceProvider = HRESULT (*)(IUnknown* object, void** out);

void provideDirectDrawInterface(const IID& iid, InterfaceProvider provider);
void provideSurfaceInterface(const IID& iid, InterfaceProvider provider);

// The driver behind a DirectDraw object of this layer; null for anything else.
const DisplayDriver* driverOf(IDirectDraw4* directDraw);

}  // namespace platform::ddraw
