// A viewport: its rectangle and clip volume, its lights and the device it was added to.
#pragma once

#include "host/Object.h"
#include "platform/d3d.h"

#include <vector>

namespace platform::d3d {

class Device;
class Light;

class Viewport final : public host::Object<Viewport, IDirect3DViewport3> {
public:
    static constexpr const char* interfaceName = "IDirect3DViewport3";
    static std::span<const Interface> interfaces();

    HRESULT AddLight(IDirect3DLight* light) override;
    HRESULT DeleteLight(IDirect3DLight* light) override;
    HRESULT SetViewport2(LPD3DVIEWPORT2 viewport) override;
    HRESULT GetViewport2(LPD3DVIEWPORT2 viewport) override;
    HRESULT Clear2(
        DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR colour, D3DVALUE z, DWORD stencil) override;

    const D3DVIEWPORT2& description() const { return viewportDescription; }
    bool described() const { return descriptionSet; }
    const std::vector<Light*>& lights() const { return addedLights; }
    Device* device = nullptr;  // set while the viewport is added to a device, not owned

private:
    ~Viewport() override;

    D3DVIEWPORT2 viewportDescription{};
    bool descriptionSet = false;
    std::vector<Light*> addedLights;
};

}  // namespace platform::d3d
