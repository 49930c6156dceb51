// TextureSurface: the one Texture, a Bitmap over a managed DirectDraw texture surface with an
// optional chain of mipmap levels. The Bitmap part always works on the current level (its
// surface, size and clip); Direct3D always sees the whole chain. Stands on the DirectDraw and
// Direct3D stand-ins, the display screen and the 2D layer's copies.
#pragma once

#include "gfx2d/Bitmap.h"
#include "torvik/Texture.h"

class DisplayScreen;

class TextureSurface final : public Texture, public Bitmap {
public:
    // Makes the surface and its Direct3D view; a refusal stays in getLastResult. `software`
    // asks for system memory (the 3D screen renders in software).
    TextureSurface(DisplayScreen& screen, int software, int width, int height, int mipLevels);
    // Releases the Direct3D view, the current level and the top level, in that order.
    ~TextureSurface() override;

    TextureSurface(const TextureSurface&) = delete;
    TextureSurface& operator=(const TextureSurface&) = delete;

    IDirect3DTexture2* getD3DTexture() override;
    int setLevel(int level) override;
    int nextLevel() override;
    int getLevel() override;
    int getLevelCount() override;
    int buildMipmaps() override;
    // Keys every level; the current level stays.
    int setColorKey(unsigned short key) override;

    // The number of levels a width x height texture gets for mipLevels (0: no chain).
    static int levelsFor(int width, int height, int mipLevels);

private:
    bool busy() const { return locked || dc; }
    void resetClip();

    DDSURFACEDESC2 createDesc{};
    IDirectDrawSurface4* topSurface = nullptr;
    IDirect3DTexture2* d3dTexture = nullptr;
    int levelCount = 0;
    int currentLevel = 0;
    int fullWidth;
    int fullHeight;
};
