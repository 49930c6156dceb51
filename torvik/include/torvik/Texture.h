// Texture: a picture Direct3D maps onto triangles, a 16-bit texture surface (with an optional
// chain of mipmap levels) that is at the same time a full Drawable. The 3D screen and the meshes
// hand its Direct3D texture to the device.
#pragma once

#include "torvik/Drawable.h"

struct IDirect3DTexture2;

// The texture's own operations come in this order; the Drawable ones are reached through its
// Drawable base.
class TORVIK_API Texture : public virtual Drawable {
public:
    // 0: what the device samples: the whole mipmap chain, whatever the current level.
    virtual IDirect3DTexture2* getD3DTexture() = 0;
    // 1-4: the level the Drawable operations work on (0 is the largest), stepping to the next
    // smaller one, the current level and the number of levels (0 without a mipmap chain).
    virtual int setLevel(int level) = 0;
    virtual int nextLevel() = 0;
    virtual int getLevel() = 0;
    virtual int getLevelCount() = 0;
    // 5: fills every level below the top from the top level; 0.
    virtual int buildMipmaps() = 0;

protected:
    virtual ~Texture() = default;
};
