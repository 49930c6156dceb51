// Textures of texture surfaces: the mipmap chain is walked once, when the texture is made (the
// chain of a surface never changes), and every level is sampled where it lies.
#include "d3d/Texture.h"
#include "d3d/Handles.h"
#include "d3d/Surfaces.h"

#include "ddraw/Surface.h"

#include <cstring>

namespace platform::d3d {
namespace {

// Presents a texture surface and its mipmap chain as one Direct3D texture. make gathers the levels
// with a reference on each, the constructor enters the texture in a registry shared by the
// process, and the destructor undoes both. Load copies pixels and colour keys from another
// texture, while levels fills in the planes to sample. Both look at every level for loss before
// they write anything.
Handles<Texture>& textures()
{
    static Handles<Texture> registry;
    return registry;
}

}  // namespace

std::span<const Texture::Interface> Texture::interfaces()
{
    static const Interface table[] = {answer<IDirect3DTexture2>(IID_IDirect3DTexture2)};
    return table;
}

Texture* Texture::make(IDirectDrawSurface4* top)
{
    DDSCAPS2 caps{};
    if (!top || FAILED(top->GetCaps(&caps)) || !(caps.dwCaps & DDSCAPS_TEXTURE))
        return nullptr;
    std::vector<ddraw::Surface*> levels;
    ddraw::Surface* level = ddraw::Surface::from(top);
    // A chain that ends early or meets a level of another format still makes a texture of the
    // levels so far; null follows only when not even the top one qualifies. The cap matters to
    // levels(), which indexes state.levels by this count without a check.
    while (level && levels.size() < maxMipLevels) {
        if (!isColourPlane(*level))
            break;
        level->AddRef();
        levels.push_back(level);
        DDSCAPS2 next{};
        next.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
        IDirectDrawSurface4* attached = nullptr;
        if (FAILED(level->GetAttachedSurface(&next, &attached)))
            break;
        // The chain keeps its levels alive; the texture holds its own references above.
        attached->Release();
        level = ddraw::Surface::from(attached);
    }
    if (levels.empty())
        return nullptr;
    return new Texture(std::move(levels));
}

Texture::Texture(std::vector<ddraw::Surface*> levels)
    : levelSurfaces(std::move(levels))
    , textureHandle(textures().add(this))
{
}

Texture::~Texture()
{
    textures().remove(textureHandle);
    for (ddraw::Surface* level : levelSurfaces)
        level->Release();
}

HRESULT Texture::GetHandle(IDirect3DDevice3* device, D3DTEXTUREHANDLE* handle)
{
    if (!device || !handle)
        return DDERR_INVALIDPARAMS;
    *handle = textureHandle;
    return D3D_OK;
}

HRESULT Texture::Load(IDirect3DTexture2* source)
{
    Texture* from = Texture::from(source);
    if (!from)
        return DDERR_INVALIDPARAMS;
    if (from == this)
        return D3D_OK;
    // The source may have more levels than this texture: of four levels loaded into three, the
    // last is ignored.
    if (from->levelSurfaces.size() < levelSurfaces.size())
        return DDERR_INVALIDPARAMS;
    // The whole chain is checked before the copy starts, so a mismatch at the third level leaves
    // the first two unchanged.
    for (size_t i = 0; i < levelSurfaces.size(); ++i) {
        ddraw::Surface& to = *levelSurfaces[i];
        ddraw::Surface& in = *from->levelSurfaces[i];
        if (to.IsLost() != DD_OK || in.IsLost() != DD_OK)
            return DDERR_SURFACELOST;
        if (to.width() != in.width() || to.height() != in.height())
            return DDERR_INVALIDPARAMS;
    }
    for (size_t i = 0; i < levelSurfaces.size(); ++i) {
        ddraw::Surface& to = *levelSurfaces[i];
        ddraw::Surface& in = *from->levelSurfaces[i];
        // Rows are copied singly because the two pitches may differ. The factor 2 holds because
        // make admits two-byte pixels only: a row 64 wide is 128 bytes.
        for (int y = 0; y < to.height(); ++y)
            std::memcpy(to.pixels().row(y), in.pixels().row(y), static_cast<size_t>(to.width()) * 2);
        to.pixels().touched();
        DDCOLORKEY key{};
        // The key travels with the pixels. A source without one hands over null, not the zeroed
        // struct, which would name colour 0 as the key.
        to.SetColorKey(DDCKEY_SRCBLT, SUCCEEDED(in.GetColorKey(DDCKEY_SRCBLT, &key)) ? &key : nullptr);
    }
    return D3D_OK;
}

bool Texture::levels(ValidState& state) const
{
    for (ddraw::Surface* level : levelSurfaces)
        if (level->IsLost() != DD_OK)
            return false;
    state.levelCount = static_cast<int>(levelSurfaces.size());
    for (size_t i = 0; i < levelSurfaces.size(); ++i)
        state.levels[i] = planeOf(levelSurfaces[i]->target());
    // Layout and key are read from the top level and stand for the whole chain.
    state.textureLayout = layoutOf(levelSurfaces[0]->target());
    DDCOLORKEY key{};
    state.textureKeyed = SUCCEEDED(levelSurfaces[0]->GetColorKey(DDCKEY_SRCBLT, &key));
    state.textureKey = static_cast<uint16_t>(key.dwColorSpaceLowValue);
    return true;
}

// The cast is unchecked, so the caller must pass the surface's IDirectDrawSurface4 pointer.
HRESULT textureOfSurface(IUnknown* surface, void** out)
{
    *out = Texture::make(static_cast<IDirectDrawSurface4*>(surface));
    return *out ? S_OK : E_NOINTERFACE;
}

}  // namespace platform::d3d
