// BitmapFont: building a font from its glyph bitmap, the recoloured copy and its colour, the
// memory placement of that copy, and the tracked-object protocol.
#include "gfx2d/BitmapFont.h"

#include "core/Tracking.h"
#include "torvik/Bitmaps.h"

#include <cstring>

GlyphTable emptyGlyphTable()
{
    GlyphTable table;
    std::memset(table.data(), 0xFF, sizeof(Glyph) * table.size());
    return table;
}

Drawable* makeFontBitmap(int w, int h, int flags)
{
    Drawable* bitmap = newBitmap(w, h, flags);
    if (bitmap && bitmap->getLastResult() != 0) {
        bitmap->release();
        bitmap = nullptr;
    }
    return bitmap;
}

BitmapFont* BitmapFont::fromMask(Drawable* mask, const GlyphTable& glyphs)
{
    Drawable* colored = makeFontBitmap(mask->getWidth(), mask->getHeight(), 1);
    if (!colored) {
        mask->release();
        return nullptr;
    }
    auto* font = new BitmapFont(mask, colored, glyphs);
    registerInterface(font);
    return font;
}

BitmapFont::BitmapFont(Drawable* mask, Drawable* colored, const GlyphTable& glyphs)
    : mask(mask)
    , colored(colored)
    , color(mask->makeColor(255, 255, 255))
    , lineHeight(static_cast<unsigned short>(mask->getHeight() / 4))
    // A bitmap under four rows high has no room for text: its box is empty, not 65535 rows.
    , textHeight(static_cast<unsigned short>(lineHeight > 0 ? lineHeight - 1 : 0))
    , glyphs(glyphs)
    , ink(findInk(mask, glyphs))
{
    colored->clear(0);
    colored->setColorKey(0);
    // The mask's key is 0 and its transparent flag set: only the glyph pixels come across.
    colored->blit(mask, 0, 0, 0, 0, -1, -1, -1);
}

BitmapFont::~BitmapFont()
{
    colored->release();
    mask->release();
}

int BitmapFont::release()
{
    if (heldByScreen)
        return -1;
    if (unregisterInterface(this) == 0)
        delete this;
    return 0;
}

const char* BitmapFont::getTypeName() { return "Font"; }

int BitmapFont::setSystemMemory(int systemMemory)
{
    // Any nonzero value asks for system memory; the other creation flags are not for a font.
    const int wanted = systemMemory ? 1 : 0;
    if (colored->isInSystemMemory() == wanted)
        return 0;
    // The new copy is made before the old one goes, so a refusal leaves a working font.
    Drawable* replacement = newBitmap(mask->getWidth(), mask->getHeight(), wanted);
    if (!replacement)
        return TORVIK_NO_SURFACE;
    if (int result = replacement->getLastResult()) {
        replacement->release();
        return result;
    }
    colored->release();
    colored = replacement;
    colored->setColorKey(0);
    // A new surface holds whatever memory it got; recolouring only writes the glyph pixels.
    colored->clear(0);
    recolor(color);
    return 0;
}

int BitmapFont::setColor(unsigned short colour) { return recolor(colour); }

int BitmapFont::recolor(unsigned short colour)
{
    if (int result = colored->lock(1, 1))
        return result;
    if (int result = mask->lock(1, 0)) {
        colored->unlock();
        return result;
    }
    color = colour;
    const unsigned long c = mask->splitColor(colour);
    const unsigned cr = (c >> 16) & 0xFF, cg = (c >> 8) & 0xFF, cb = c & 0xFF;
    const int w = mask->getWidth(), h = mask->getHeight();
    for (int y = 0; y < h; ++y) {
        const unsigned short* from = mask->getRow(y);
        unsigned short* to = colored->getRow(y);
        for (int x = 0; x < w; ++x) {
            if (from[x] == 0)
                continue;
            const unsigned long m = mask->splitColor(from[x]);
            to[x] = mask->makeColor(int((((m >> 16) & 0xFF) * cr) >> 8), int((((m >> 8) & 0xFF) * cg) >> 8),
                int(((m & 0xFF) * cb) >> 8));
        }
    }
    mask->unlock();
    colored->unlock();
    return 0;
}

int BitmapFont::setBackground(unsigned short colour)
{
    background = colour;
    return 0;
}

int BitmapFont::getHeight() { return lineHeight; }
