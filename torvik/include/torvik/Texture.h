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

class ResourceStream;

// TextureCache: textures by name, read from a resource stream the first time a name is asked
// for (a raw image or a BMP file of any depth, palette pictures included), each made into a
// texture with its whole mipmap chain and kept until the cache goes. Names are exact,
// case-sensitive text. The cache owns its textures: callers never release them; they stay valid
// until the cache is released or the name is replaced through addTexture.
class TORVIK_API TextureCache : public Tracked {
public:
    // 2: the texture of `name`, loading it on first use; null when the stream has no such member,
    // it holds no picture, or no texture can be made (nothing is remembered then: a later call
    // tries again).
    virtual Texture* getTexture(const char* name) = 0;

protected:
    // 3: releases the stream when the cache owns it, then every texture.
    virtual ~TextureCache() = default;

public:
    // 4: a texture with its whole mipmap chain made from `image`; stored under `name`
    // (replacing and releasing an earlier texture of that name) unless `name` is null, when the
    // caller owns it. Null when no texture can be made.
    virtual Texture* addTexture(const char* name, Drawable* image) = 0;
};

// A texture of width x height in the display's format, managed by Direct3D. mipLevels -1 asks
// for the whole chain down to a side of 1, a positive value for at most that many levels, and 0
// (or below -1) for no chain. `reserved` is not used. Every level starts keyed to colour 1, level
// 0 current. Null without a console with a 3D screen, or when the surface cannot be made.
TORVIK_API Texture* newTexture(int width, int height, int mipLevels, int reserved);
// A cache over `stream`, released with the cache when `ownsStream` is set. A null stream means
// the console's default resource stream, never owned; null when there is none either.
TORVIK_API TextureCache* newTextureCache(ResourceStream* stream, int ownsStream);
// Gives the console a texture cache (the same choice of stream) unless it has one already; the
// console releases it when it shuts down.
TORVIK_API void initTextureCache(ResourceStream* stream, int ownsStream);
// The console's texture cache, or null.
TORVIK_API TextureCache* getTextureCache();
