// The Direct3D view of a DirectDraw texture surface: the surface and its chain of mipmap
// levels (each held for the texture's life) and a texture handle. The device samples the
// levels' pixels directly.
#pragma once

#include "d3d/Pipeline.h"
#include "host/Object.h"

#include <vector>

namespace platform::ddraw {
class Surface;
}

namespace platform::d3d {

class Texture final : public host::Object<Texture, IDirect3DTexture2> {
public:
    static constexpr const char* interfaceName = "IDirect3DTexture2";
    static std::span<const Interface> interfaces();
    // The texture of a texture surface (and of its mipmap levels), or null when the surface is
    // no 16-bit texture of this layer.
    static Texture* make(IDirectDrawSurface4* surface);

    HRESULT GetHandle(IDirect3DDevice3* device, D3DTEXTUREHANDLE* handle) override;
    HRESULT Load(IDirect3DTexture2* source) override;

    // The levels as sampling planes, their layout and colour key; false when a level's surface
    // is lost or gone.
    bool levels(ValidState& state) const;

private:
    explicit Texture(std::vector<ddraw::Surface*> levels);
    ~Texture() override;

    std::vector<ddraw::Surface*> levelSurfaces;
    D3DTEXTUREHANDLE textureHandle;
};

// Makes the texture interface of a surface (the provider DirectDraw surfaces ask).
HRESULT textureOfSurface(IUnknown* surface, void** out);

}  // namespace platform::d3d
