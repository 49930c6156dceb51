// Blt and BltFast: fills, copies, keyed copies (and their cached runs), nearest-sample
// scaling, the capability answers that select the library's software paths, the "hardware"
// effects when switched on, and rectangles checked against both surfaces.
#include "DirectDrawFixture.h"
#include "KernelLevels.h"

using BltTest = testsupport::AtEachKernelLevel<DirectDrawFixture>;

namespace {
uint16_t at(const std::vector<uint16_t>& p, int w, int x, int y) { return p[static_cast<size_t>(y) * w + x]; }
}  // namespace

// The first fill covers the whole surface and leaves 0x2345. The second must change columns 3 to 9
// and rows 1 to 3, since a rectangle's right and bottom are not part of it. The colour lives in
// the effects structure, so a fill without one is refused.
TEST_P(BltTest, ColourFillCoversExactlyTheRectangle)
{
    IDirectDrawSurface4* s = surface(13, 5);
    DDBLTFX f = fx();
    f.dwFillColor = 0x12345;  // only the low 16 bits are a pixel
    ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &f), DD_OK);
    f.dwFillColor = 0xABCD;
    RECT r{3, 1, 10, 4};
    ASSERT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &f), DD_OK);
    auto p = read(s);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(at(p, 13, x, y), (x >= 3 && x < 10 && y >= 1 && y < 4) ? 0xABCD : 0x2345)
                << x << "," << y;
    EXPECT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
}

TEST_P(BltTest, RectanglesOutsideEitherSurfaceAreRefused)
{
    IDirectDrawSurface4* src = pattern(8, 8);
    IDirectDrawSurface4* dst = surface(8, 8);
    // In order: left of the surface, past its right edge, no width, left beyond right, and past
    // the bottom. Each is tried as the target, as the source, and as the source of BltFast.
    RECT cases[] = {{-1, 0, 4, 4}, {0, 0, 9, 4}, {4, 4, 4, 8}, {5, 0, 3, 2}, {0, 7, 1, 9}};
    for (RECT& r : cases) {
        EXPECT_EQ(dst->Blt(&r, src, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
        EXPECT_EQ(dst->Blt(nullptr, src, &r, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
        EXPECT_EQ(dst->BltFast(0, 0, src, &r, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    }
    RECT quarter{0, 0, 4, 4};
    EXPECT_EQ(dst->BltFast(5, 0, src, &quarter, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    // The position is unsigned, so −1 arrives as 0xFFFFFFFF and adding the width of 4 wraps to 3.
    // A check of the right edge alone, done in 32 bits, would accept it.
    EXPECT_EQ(dst->BltFast(static_cast<DWORD>(-1), 0, src, &quarter, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    // 4 + 4 = 8 just fits, so this is the one copy that goes through. The loop below would also
    // show pixels left behind by a refused one.
    EXPECT_EQ(dst->BltFast(4, 4, src, &quarter, DDBLTFAST_WAIT), DD_OK);
    // Nothing outside the copied square changed.
    auto p = read(dst);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(at(p, 8, x, y), (x >= 4 && y >= 4) ? (y - 4) * 256 + (x - 4) + 1 : 0);
}

// A pattern pixel holds y × 256 + x + 1, so each value tells where it came from and none is 0, the
// value the untouched pixels are expected to have.
TEST_P(BltTest, OpaqueCopyMovesEveryPixelAndHandlesOverlap)
{
    IDirectDrawSurface4* src = pattern(20, 10);
    IDirectDrawSurface4* dst = surface(20, 10);
    RECT from{2, 3, 9, 8};
    ASSERT_EQ(dst->BltFast(5, 1, src, &from, DDBLTFAST_WAIT), DD_OK);
    auto p = read(dst);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(at(p, 20, 5 + x, 1 + y), (3 + y) * 256 + (2 + x) + 1);

    // Within one surface, overlapping: as if through a copy.
    RECT block{0, 0, 10, 6};
    // The target starts two rows down and three columns right, inside the source block. Copying
    // rows from the top would overwrite row 2 with row 0 before row 2 had been read, so the order
    // has to suit the direction of the move.
    ASSERT_EQ(src->BltFast(3, 2, src, &block, DDBLTFAST_WAIT), DD_OK);
    auto q = read(src);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(at(q, 20, 3 + x, 2 + y), y * 256 + x + 1);
}

// Copies with a key three times: first as set up, then after the pixels change, then after only
// the key changes. Whatever was remembered about the source from an earlier copy must be dropped
// in both cases.
TEST_P(BltTest, KeyedCopySkipsTheSourceKeyAndSeesLaterChanges)
{
    // Solid halves, scattered pixels and a row without any key.
    IDirectDrawSurface4* src = surface(40, 3);
    std::vector<uint16_t> pixels(40 * 3);
    // Row 0 is half keyed and half solid, row 1 is keyed at every odd column, and row 2 has no
    // keyed pixel: long runs, runs of a single pixel, and one run across the whole row.
    for (int x = 0; x < 40; ++x) {
        pixels[x] = x < 20 ? 7 : 0x1111;
        pixels[40 + x] = (x % 2) ? 7 : static_cast<uint16_t>(0x2000 + x);
        pixels[80 + x] = static_cast<uint16_t>(0x3000 + x);
    }
    write(src, pixels);
    setKey(src, 7);
    IDirectDrawSurface4* dst = surface(40, 3);
    DDBLTFX f = fx();
    f.dwFillColor = 0x5555;
    ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &f), DD_OK);
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    auto p = read(dst);
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(p[i], pixels[i] == 7 ? 0x5555 : pixels[i]) << i;

    // The source changes: the cached runs must follow.
    pixels[5] = 0x0FFF;
    // One pixel goes each way: index 5 was keyed and now has a colour, while index 81, row 2 and
    // column 1, becomes keyed. Old runs would skip the first and copy the second.
    pixels[81] = 7;
    write(src, pixels);
    ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &f), DD_OK);
    // Cuts a column off each side, so runs that cross the rectangle's edges must be shortened.
    // Columns 0 and 39 keep the fill.
    RECT part{1, 0, 39, 3};
    RECT to{1, 0, 39, 3};
    ASSERT_EQ(dst->Blt(&to, src, &part, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    p = read(dst);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 40; ++x) {
            uint16_t s = pixels[y * 40 + x];
            bool copied = x >= 1 && x < 39 && s != 7;
            EXPECT_EQ(at(p, 40, x, y), copied ? s : 0x5555) << x << "," << y;
        }
    // A changed key counts too.
    setKey(src, 0x1111);
    ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &f), DD_OK);
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
    p = read(dst);
    EXPECT_EQ(p[25], 0x5555);
    EXPECT_EQ(p[3], 7);
}

TEST_P(BltTest, StretchSamplesTheNearestSourcePixel)
{
    IDirectDrawSurface4* src = pattern(4, 3);
    IDirectDrawSurface4* dst = surface(10, 7);
    RECT to{1, 1, 9, 7};  // 8 × 6 from 4 × 3: each pixel twice each way
    ASSERT_EQ(dst->Blt(&to, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    auto p = read(dst);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x) {
            bool inside = x >= 1 && x < 9 && y >= 1;
            EXPECT_EQ(at(p, 10, x, y), inside ? ((y - 1) / 2) * 256 + (x - 1) / 2 + 1 : 0) << x << "," << y;
        }
    // Exact halving takes every second pixel from the left edge, whatever the pixel's top bits
    // (a row long enough for the wide kernels, from an odd column).
    IDirectDrawSurface4* wide = surface(51, 4);
    std::vector<uint16_t> values(51 * 4);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint16_t>(0x8001 + 977 * i);
    write(wide, values);
    IDirectDrawSurface4* half = surface(25, 2);
    // Starting at column 1 leaves 50 columns for 25, so target column x comes from column 1 + 2x.
    RECT from{1, 0, 51, 4};
    ASSERT_EQ(half->Blt(nullptr, wide, &from, DDBLT_WAIT, nullptr), DD_OK);
    auto h = read(half);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 25; ++x)
            EXPECT_EQ(at(h, 25, x, y), values[(2 * y) * 51 + 1 + 2 * x]) << x << "," << y;

    // Shrinking 4 → 3 takes columns 0, 1 and 2 (left + x × 4 / 3).
    IDirectDrawSurface4* small = surface(3, 3);
    ASSERT_EQ(small->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    auto q = read(small);
    // Target column 2 takes source column 2, as 2 × 4 / 3 rounds down to 2. Sampling at pixel
    // centres would give 2.5 × 4 / 3, column 3, so this value tells the two rules apart.
    EXPECT_EQ(at(q, 3, 2, 1), 1 * 256 + 2 + 1);

    // Keyed scaling leaves keyed pixels alone.
    setKey(src, 1);
    DDBLTFX f = fx();
    f.dwFillColor = 9;
    ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &f), DD_OK);
    ASSERT_EQ(dst->Blt(&to, src, nullptr, DDBLT_KEYSRC, nullptr), DD_OK);
    p = read(dst);
    EXPECT_EQ(at(p, 10, 1, 1), 9);
    EXPECT_EQ(at(p, 10, 3, 1), 2);
}

// DDBLT_DDFX turns a change of size into a request for stretching hardware, even with no effect
// named; the same stretch without that flag succeeds. At equal size the mirror and rotation
// effects get the mirror error instead, so callers can tell which path to replace.
TEST_P(BltTest, MissingHardwareAnswersSoTheSoftwarePathsRun)
{
    IDirectDrawSurface4* src = pattern(8, 8);
    IDirectDrawSurface4* dst = surface(8, 8);
    IDirectDrawSurface4* big = surface(16, 16);
    DDBLTFX f = fx();
    f.dwDDFX = DDBLTFX_ARITHSTRETCHY;
    EXPECT_EQ(big->Blt(nullptr, src, nullptr, DDBLT_DDFX | DDBLT_WAIT, &f), DDERR_NOSTRETCHHW);
    f.dwDDFX = 0;
    EXPECT_EQ(big->Blt(nullptr, src, nullptr, DDBLT_DDFX | DDBLT_WAIT, &f), DDERR_NOSTRETCHHW);
    // Same size with DDBLT_DDFX and no effect is a plain copy.
    EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_DDFX | DDBLT_WAIT, &f), DD_OK);
    EXPECT_EQ(read(dst), read(src));
    for (DWORD effect : {DDBLTFX_MIRRORLEFTRIGHT, DDBLTFX_MIRRORUPDOWN, DDBLTFX_ROTATE90, DDBLTFX_ROTATE180,
             DDBLTFX_ROTATE270}) {
        f.dwDDFX = effect;
        EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_DDFX | DDBLT_WAIT, &f), DDERR_NOMIRRORHW) << effect;
    }
    f.dwDDFX = 0;
    // Angles are in hundredths of a degree, so this is 45°.
    f.dwRotationAngle = 4500;
    EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_ROTATIONANGLE | DDBLT_WAIT, &f), DDERR_NOMIRRORHW);
}

TEST_P(BltTest, HardwareEffectsWhenTheMachineHasThem)
{
    platform::testing::DisplayDriverSettings rich;
    rich.stretch = rich.mirror = rich.rotation = true;
    // The settings go in before a new DirectDraw object is made, since the fixture's object was
    // created without them.
    platform::testing::setPrimaryDriver(rich);
    dd->Release();
    IDirectDraw* first = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
    ASSERT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd)), DD_OK);
    first->Release();
    for (IDirectDrawSurface4* s : made)
        s->Release();
    // The list must be emptied once its surfaces are released, or a later pass over it would
    // release them again.
    made.clear();
    // A new object needs its cooperative level before it can create surfaces.
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);

    IDirectDrawSurface4* src = pattern(4, 4);
    IDirectDrawSurface4* dst = surface(4, 4);
    DDBLTFX f = fx();
    // sx and sy give the source pixel expected at target (x, y), not where a source pixel goes.
    // For ROTATE90 the target's (0, 0) takes source (0, 3), the value 3 × 256 + 1 = 769.
    struct Case {
        DWORD effect;
        int (*sx)(int x, int y);
        int (*sy)(int x, int y);
    } cases[] = {
        {DDBLTFX_MIRRORLEFTRIGHT, [](int x, int) { return 3 - x; }, [](int, int y) { return y; }},
        {DDBLTFX_MIRRORUPDOWN, [](int x, int) { return x; }, [](int, int y) { return 3 - y; }},
        // Turned clockwise: the bottom-left corner comes to the top-left.
        {DDBLTFX_ROTATE90, [](int, int y) { return y; }, [](int x, int) { return 3 - x; }},
        {DDBLTFX_ROTATE180, [](int x, int) { return 3 - x; }, [](int, int y) { return 3 - y; }},
        {DDBLTFX_ROTATE270, [](int, int y) { return 3 - y; }, [](int x, int) { return x; }},
    };
    for (const Case& c : cases) {
        f.dwDDFX = c.effect;
        ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_DDFX | DDBLT_WAIT, &f), DD_OK);
        auto p = read(dst);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(at(p, 4, x, y), c.sy(x, y) * 256 + c.sx(x, y) + 1)
                    << c.effect << " " << x << "," << y;
    }
    IDirectDrawSurface4* big = surface(8, 8);
    f.dwDDFX = DDBLTFX_ARITHSTRETCHY;
    ASSERT_EQ(big->Blt(nullptr, src, nullptr, DDBLT_DDFX, &f), DD_OK);
    // The last pixel of the 8 × 8 target comes from the last of the 4 × 4 source, so the stretch
    // reaches the far corner.
    EXPECT_EQ(read(big)[7 * 8 + 7], 3 * 256 + 3 + 1);
    f.dwDDFX = 0;
    f.dwRotationAngle = 18000;
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_ROTATIONANGLE, &f), DD_OK);
}

TEST_P(BltTest, BusySurfacesAndMismatchedFormatsAreRefused)
{
    IDirectDrawSurface4* src = pattern(4, 4);
    // Five bits for each colour, against the format that surface() uses by default. A blit copies
    // pixel values and does not convert them, so the two may not be mixed.
    DDPIXELFORMAT f555 = format16(0x7C00, 0x03E0, 0x001F);
    IDirectDrawSurface4* other = surface(4, 4, DDSCAPS_OFFSCREENPLAIN, &f555);
    EXPECT_EQ(other->BltFast(0, 0, src, nullptr, 0), DDERR_INVALIDPIXELFORMAT);
    IDirectDrawSurface4* dst = surface(4, 4);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(src->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, 0), DDERR_SURFACEBUSY);
    // The wait flag must not wait for a lock: this same thread holds it, so waiting would never
    // end.
    EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(src->Unlock(nullptr), DD_OK);
    // Comes after the Unlock, so that a busy surface cannot be the reason for the error. A keyed
    // copy from a source without a key is refused and does not turn into an opaque one.
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY), DDERR_NOCOLORKEY);
}

// TEST_P only defines the tests; without an instantiation for the suite none of them would run.
TORVIK_AT_EACH_KERNEL_LEVEL(BltTest);
