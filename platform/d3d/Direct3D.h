// The Direct3D object of a DirectDraw object: it makes devices, viewports, lights, materials
// and vertex buffers, and lists the devices and their z-buffer formats. It holds a reference
// to its DirectDraw object.
#pragma once

#include "host/Object.h"
#include "platform/d3d.h"

namespace platform::d3d {

class Direct3D final : public host::Object<Direct3D, IDirect3D3> {
public:
    static constexpr const char* interfaceName = "IDirect3D3";
    static std::span<const Interface> interfaces();

    explicit Direct3D(IDirectDraw4* directDraw);

    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) override;
    HRESULT CreateLight(IDirect3DLight** light, IUnknown* outer) override;
    HRESULT CreateMaterial(IDirect3DMaterial3** material, IUnknown* outer) override;
    HRESULT CreateViewport(IDirect3DViewport3** viewport, IUnknown* outer) override;
    HRESULT CreateDevice(
        REFCLSID type, IDirectDrawSurface4* target, IDirect3DDevice3** device, IUnknown* outer) override;
    HRESULT CreateVertexBuffer(
        LPD3DVERTEXBUFFERDESC desc, IDirect3DVertexBuffer** buffer, DWORD flags, IUnknown* outer) override;
    HRESULT EnumZBufferFormats(
        REFCLSID type, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override;
    HRESULT EvictManagedTextures() override;

private:
    ~Direct3D() override;
    // The z-buffer depths the device type can use on this driver.
    std::vector<DWORD> zBufferDepths(REFCLSID type) const;

    IDirectDraw4* directDraw;
};

// Registers the Direct3D interfaces with DirectDraw objects and surfaces (once).
void offerDirect3D();

}  // namespace platform::d3d
