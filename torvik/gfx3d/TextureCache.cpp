// The texture cache: textures by exact name, loaded from a resource stream on first use (raw
// images and BMP files of every kind) and mipmapped, owned until the cache goes; the console's
// cache and the exported factories.
#include "console/ConsoleImpl.h"
#include "core/Tracking.h"
#include "gfx2d/OffscreenBitmap.h"
#include "resource/DefaultStream.h"
#include "torvik/Bitmaps.h"
#include "torvik/Filters.h"
#include "torvik/ResourceStream.h"
#include "torvik/Texture.h"

#include <istream>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The largest picture file read (the platform's image loader takes no larger file).
constexpr std::size_t maxPictureBytes = std::size_t(512) << 20;

class TextureCacheImpl final : public TextureCache {
public:
    TextureCacheImpl(ResourceStream* stream, int ownsStream)
        : stream(stream)
        , ownsStream(ownsStream)
    {
    }

    ~TextureCacheImpl() override
    {
        if (ownsStream && stream)
            stream->release();
        for (auto& [name, texture] : entries)
            texture->release();
    }

    TextureCacheImpl(const TextureCacheImpl&) = delete;
    TextureCacheImpl& operator=(const TextureCacheImpl&) = delete;

    int release() override
    {
        if (unregisterInterface(this) == 0)
            delete this;
        return 0;
    }

    const char* getTypeName() override { return "TextureCache"; }

    Texture* getTexture(const char* name) override
    {
        if (!name)
            return nullptr;
        if (auto found = entries.find(name); found != entries.end())
            return found->second;
        Drawable* picture = readPicture(name);
        if (!picture)
            return nullptr;
        Texture* texture = addTexture(name, picture);
        picture->release();
        return texture;
    }

    Texture* addTexture(const char* name, Drawable* image) override
    {
        if (!image)
            return nullptr;
        Texture* texture = newTexture(image->getWidth(), image->getHeight(), -1, 0);
        if (!texture)
            return nullptr;
        // Some pairs of surfaces refuse a direct copy: then through system memory.
        if (texture->blit(image, 0, 0, 0, 0, -1, -1, -1) != 0) {
            if (Drawable* staging = newBitmap(image->getWidth(), image->getHeight(), 1)) {
                staging->blit(image, 0, 0, 0, 0, -1, -1, -1);
                texture->blit(staging, 0, 0, 0, 0, -1, -1, -1);
                staging->release();
            }
        }
        texture->buildMipmaps();
        if (name) {
            auto [at, added] = entries.try_emplace(name, texture);
            if (!added) {
                at->second->release();
                at->second = texture;
            }
        }
        return texture;
    }

private:
    // The member read once, then the stream reader's raw images and 24-bit BMP files; palette
    // pictures (tiger.x's skin is 8-bit) and every other kind of BMP go through the platform's
    // image loader.
    Drawable* readPicture(const char* name)
    {
        std::istream* in = stream->open(name);
        if (!in)
            return nullptr;
        std::vector<char> bytes;
        char block[65536];
        while (in->read(block, sizeof block) || in->gcount() > 0) {
            if (bytes.size() + std::size_t(in->gcount()) > maxPictureBytes) {
                bytes.clear();
                break;
            }
            bytes.insert(bytes.end(), block, block + in->gcount());
        }
        stream->close(in);
        if (bytes.empty())
            return nullptr;
        MemoryInput image(bytes.data(), static_cast<int>(bytes.size()));
        if (Drawable* picture = newBitmap(image, 0))
            return picture;
        return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'
            ? loadBMPFromMemory(bytes.data(), bytes.size(), name)
            : nullptr;
    }

    std::unordered_map<std::string, Texture*> entries;
    ResourceStream* stream;
    int ownsStream;
};

}  // namespace

TextureCache* newTextureCache(ResourceStream* stream, int ownsStream)
{
    if (!stream) {
        if (!currentConsole())
            return nullptr;
        stream = defaultResourceStream();
        ownsStream = 0;
    }
    if (!stream)
        return nullptr;
    auto* cache = new (std::nothrow) TextureCacheImpl(stream, ownsStream);
    if (cache)
        registerInterface(cache);
    return cache;
}

void initTextureCache(ResourceStream* stream, int ownsStream)
{
    ConsoleImpl* console = currentConsole();
    if (!console || console->getTextureCache())
        return;
    if (TextureCache* cache = newTextureCache(stream, ownsStream))
        console->setTextureCache(cache);
}

TextureCache* getTextureCache()
{
    ConsoleImpl* console = currentConsole();
    return console ? static_cast<TextureCache*>(console->getTextureCache()) : nullptr;
}
