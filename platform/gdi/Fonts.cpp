// Typefaces through fontconfig and FreeType.
#include "gdi/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform::gdi {

// One opened typeface, shared by fonts of different sizes. Glyphs sit in a std::map, whose nodes
// don't move when other sizes are added, so pointers handed out by glyphOf hold as long as the
// face does.
struct Face {
    FT_Face ft = nullptr;
    int unitsPerEm = 2048;
    int winAscent = 0, winDescent = 0;
    bool fixedPitch = false;
    std::map<int, std::array<std::optional<Glyph>, 256>> glyphs;  // by em height in pixels
    ~Face()
    {
        if (ft)
            FT_Done_Face(ft);
    }
};

namespace {

// Guards the table of loaded faces, the glyph caches and the FreeType calls made while loading and
// rendering. It isn't recursive: code that holds it must not call makeFont or glyphOf.
std::mutex& fontLock()
{
    static std::mutex guard;
    return guard;
}

// Started once, on first use. A failed start is remembered as null, and loadFace then returns no
// face.
FT_Library library()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

// The characters 0x80 to 0x9F of the ANSI code page (1252); the rest is Latin-1.
constexpr uint16_t windows1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Turns an ANSI character into the Unicode value FreeType looks up: 0x80 becomes 0x20AC through
// the table, while 0x41 and 0xE9 stay as they are.
FT_ULong codePoint(unsigned char c) { return c >= 0x80 && c < 0xA0 ? windows1252[c - 0x80] : c; }

// The face fontconfig matches, shared by every font of the same file (fontLock held).
std::shared_ptr<Face> loadFace(const std::string& family, int weight, bool italic)
{
    // Weak pointers let a face close when its last font goes. The expired entry stays in the map,
    // and the next load of that file replaces it.
    static std::map<std::string, std::weak_ptr<Face>> loaded;
    static bool configured = [] {
        if (!FcInit())
            return false;
        // The configuration lives until the process ends; give it back then.
        std::atexit(FcFini);
        return true;
    }();
    if (!library() || !configured)
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Weights are reduced to two: 600 and up asks for bold, anything lower, including 0, for
    // regular.
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // fontconfig needs both substitutions done before matching. They apply the configured aliases
    // and fill in defaults, so a family that isn't installed can still resolve to a similar one.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    std::string path;
    // The string belongs to match, so it is copied into path before match is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
    if (path.empty())
        return nullptr;

    // The index is part of the key because one font collection file can hold several faces.
    std::string key = path + "#" + std::to_string(index);
    if (auto existing = loaded[key].lock())
        return existing;
    auto face = std::make_shared<Face>();
    // On failure ft goes back to null, so that the destructor doesn't try to close a face that
    // never opened.
    if (FT_New_Face(library(), path.c_str(), index, &face->ft) != 0) {
        face->ft = nullptr;
        return nullptr;
    }
    // Fonts without outlines report 0 units per em; 2048 keeps the later divisions valid.
    face->unitsPerEm = face->ft->units_per_EM ? face->ft->units_per_EM : 2048;
    face->winAscent = face->ft->ascender;
    // FreeType gives the descender as a negative number below the baseline, while winDescent is a
    // positive distance. The OS/2 table's values, when present and not both zero, replace these
    // two.
    face->winDescent = -face->ft->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2))) {
        if (os2->usWinAscent || os2->usWinDescent) {
            face->winAscent = os2->usWinAscent;
            face->winDescent = os2->usWinDescent;
        }
    }
    face->fixedPitch = FT_IS_FIXED_WIDTH(face->ft);
    loaded[key] = face;
    return face;
}

// Converts font units to pixels, rounded to nearest: 1000 units at 13 pixels per em of 2048 is
// 6.35, so 6.
int scaled(int units, int ppem, int unitsPerEm)
{
    return static_cast<int>(std::lround(static_cast<double>(units) * ppem / unitsPerEm));
}

LOGFONTA describe(const char* face, LONG height, LONG weight)
{
    LOGFONTA f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

}  // namespace

LOGFONTA fixedFontDescription() { return describe("Courier New", -13, FW_NORMAL); }
LOGFONTA variableFontDescription() { return describe("Arial", -13, FW_NORMAL); }

// The caller owns the result and must adopt it to get a handle. Null means memory ran out; a font
// with a null face means no typeface was found, and its sizes stay 0.
Font* makeFont(const LOGFONTA& description)
{
    auto* font = new (std::nothrow) Font;
    if (!font)
        return nullptr;
    font->logFont = description;
    // The caller's name may fill the whole array, so it is terminated before being read as a
    // string.
    font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    std::string family = font->logFont.lfFaceName[0] ? font->logFont.lfFaceName : "Arial";
    std::lock_guard<std::mutex> guard(fontLock());
    font->face = loadFace(family, description.lfWeight, description.lfItalic != 0);
    if (!font->face)
        return font;
    Face& face = *font->face;
    // A cell height is turned into an em by scaling with the face's own proportions. With 2048
    // units per em, ascent 1900 and descent 500, height 16 gives 16 * 2048 / 2400 = 14 pixels;
    // ascent and descent then come out as 13 and 3, adding up to 16 again.
    LONG height = description.lfHeight;
    // Negative: the em height; positive: the cell height (ascent + descent); 0: a default cell.
    if (height < 0)
        font->ppem = -height;
    else
        font->ppem = scaled(height ? height : 16, face.unitsPerEm, face.winAscent + face.winDescent);
    if (font->ppem < 1)
        font->ppem = 1;
    font->ascent = scaled(face.winAscent, font->ppem, face.unitsPerEm);
    font->descent = scaled(face.winDescent, font->ppem, face.unitsPerEm);
    return font;
}

// Renders a character the first time it is asked for at a given size and answers from the cache
// after that.
const Glyph* glyphOf(Font& font, unsigned char c)
{
    if (!font.face)
        return nullptr;
    std::lock_guard<std::mutex> guard(fontLock());
    Face& face = *font.face;
    std::optional<Glyph>& slot = face.glyphs[font.ppem][c];
    if (slot)
        return &*slot;
    // If sizing or loading fails, this empty glyph is cached as it stands, with no bitmap and no
    // advance, so the attempt isn't repeated.
    Glyph glyph;
    // The pixel size is set before each render because fonts of other sizes share the same FT_Face
    // and may have changed it.
    if (FT_Set_Pixel_Sizes(face.ft, 0, static_cast<FT_UInt>(font.ppem)) == 0
        && FT_Load_Char(face.ft, codePoint(c), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
        FT_GlyphSlot g = face.ft->glyph;
        glyph.width = static_cast<int>(g->bitmap.width);
        glyph.height = static_cast<int>(g->bitmap.rows);
        glyph.left = g->bitmap_left;
        glyph.top = g->bitmap_top;
        // Advances come in 64ths of a pixel; adding 32 rounds to nearest, so 480 (7.5 pixels)
        // becomes 8.
        glyph.advance = static_cast<int>((g->advance.x + 32) >> 6);
        // FreeType reuses its bitmap for the next character, so the rows are copied out. Its pitch
        // may exceed the width; the copy is packed with no gaps.
        glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
        for (int y = 0; y < glyph.height; ++y)
            std::memcpy(glyph.coverage.data() + static_cast<size_t>(y) * glyph.width,
                g->bitmap.buffer + static_cast<ptrdiff_t>(y) * g->bitmap.pitch,
                static_cast<size_t>(glyph.width));
    }
    slot = std::move(glyph);
    return &*slot;
}

// Must be called without fontLock held, since glyphOf takes it for each character measured.
void metricsOf(Font& font, TEXTMETRICA& m)
{
    std::memset(&m, 0, sizeof m);
    m.tmAscent = font.ascent;
    m.tmDescent = font.descent;
    m.tmHeight = font.ascent + font.descent;
    // The part of the cell beyond the em: ascent 13 and descent 3 at 14 pixels per em leave 2.
    m.tmInternalLeading = m.tmHeight > font.ppem ? m.tmHeight - font.ppem : 0;
    m.tmWeight = font.logFont.lfWeight ? font.logFont.lfWeight : FW_NORMAL;
    m.tmDigitizedAspectX = m.tmDigitizedAspectY = 96;
    m.tmFirstChar = 0x20;
    m.tmLastChar = 0xFF;
    m.tmDefaultChar = 0x1F;
    m.tmBreakChar = 0x20;
    m.tmItalic = font.logFont.lfItalic;
    m.tmCharSet = ANSI_CHARSET;
    bool fixed = font.face && font.face->fixedPitch;
    // The platform's pitch bit is set for variable-pitch fonts; 2 vector, 4 TrueType.
    m.tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : 1) | 2 | 4);
    if (!font.face)
        return;
    // Measuring renders printable ASCII and leaves it in the cache, so the first call for a size
    // costs more than later ones.
    LONG widest = 0;
    for (int c = 0x20; c < 0x7F; ++c)
        if (const Glyph* g = glyphOf(font, static_cast<unsigned char>(c)))
            widest = std::max<LONG>(widest, g->advance);
    m.tmMaxCharWidth = widest;
    // The width of 'x' stands for the average width.
    const Glyph* x = glyphOf(font, 'x');
    m.tmAveCharWidth = x ? x->advance : 0;
}

}  // namespace platform::gdi

HFONT CreateFontIndirectA(const LOGFONTA* description)
{
    if (!description)
        return nullptr;
    platform::gdi::Font* font = platform::gdi::makeFont(*description);
    if (!font)
        return nullptr;
    // The font hasn't been adopted yet, so a plain delete is enough, with no forget before it.
    if (!font->face) {
        delete font;
        return nullptr;
    }
    return static_cast<HFONT>(platform::gdi::adopt(font));
}
