// The font tests' fixture.
#include "FontFixture.h"

#include <cstdio>
#include <sstream>

namespace fonttest {

namespace {

// The fixture gives each test its own console on a reset display and cleans up after it. SetUp
// prepares the simulated machine and opens the console with this window procedure, which leaves
// every message to the system's default handling. The helpers bitmap, font and keep record what
// they hand out, and TearDown releases it, so tests must not release those objects themselves. The
// pixel helpers all read through area, which locks the bitmap when needed.
LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void FontFixture::SetUp()
{
    platform::testing::useVirtualMachine();
    platform::testing::resetDisplay();
    platform::testing::clearFaults();
    // The desktop mode is set before the console is made, since the screen and its 16-bit pixels
    // depend on it.
    platform::testing::setDesktop(1024, 768, 16);
    platform::testing::setRealTimeSleep(false);
    console = newConsole(nullptr, SW_SHOW, 640, 480, 0, reinterpret_cast<void*>(&windowProc), 0);
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
    // therefore copes with a missing console.
    ASSERT_NE(console, nullptr);
    ASSERT_NE(console->getScreen(), nullptr);
}

void FontFixture::TearDown()
{
    // Faults that a test injected and left pending must not hit the calls made during cleanup.
    platform::testing::clearFaults();
    for (Font* f : fonts) {
        // A test may leave a font marked as held by a screen, so the mark is cleared before the
        // release.
        if (auto* held = dynamic_cast<BitmapFont*>(f))
            held->setHeldByScreen(0);
        f->release();
    }
    for (Drawable* d : bitmaps)
        d->release();
    // Null when the test has already destroyed the console.
    if (getConsole())
        DestroyConsole(getConsole());
    MSG msg;
    // Messages left by the destroyed window are drained so that the next test on this thread does
    // not receive them.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    // Windows refuses to unregister a class while one of its windows exists, so this has to follow
    // DestroyConsole.
    UnregisterClassA("Torvik", nullptr);
    platform::testing::resetDisplay();
}

Drawable* FontFixture::bitmap(int w, int h, int flags)
{
    Drawable* d = newBitmap(w, h, flags);
    EXPECT_NE(d, nullptr);
    // EXPECT_NE records the failure but does not return, so null needs its own exit.
    if (!d)
        return nullptr;
    EXPECT_EQ(d->getLastResult(), 0);
    bitmaps.push_back(d);
    return d;
}

BitmapFont* FontFixture::font(const char* face, int points, int bold)
{
    BitmapFont* f = keep(newFont(face, points, bold));
    EXPECT_NE(f, nullptr) << face << " " << points;
    return f;
}

BitmapFont* FontFixture::keep(Font* made)
{
    if (!made)
        return nullptr;
    // Recorded before the cast, so a font of another type is still released although the caller
    // gets null. Keeping the same font twice would release it twice.
    fonts.push_back(made);
    return dynamic_cast<BitmapFont*>(made);
}

std::vector<uint16_t> FontFixture::pixels(Drawable* d)
{
    return area(d, 0, 0, d->getWidth() - 1, d->getHeight() - 1);
}

// If the lock fails, area returns nothing and at(0) throws instead of reading past the end.
uint16_t FontFixture::pixel(Drawable* d, int x, int y) { return area(d, x, y, x, y).at(0); }

std::vector<uint16_t> FontFixture::area(Drawable* d, int left, int top, int right, int bottom)
{
    std::vector<uint16_t> out;
    // A bitmap the caller has already locked is read under that lock and stays locked afterwards.
    // The rectangle is not clipped, so it must lie inside the bitmap.
    const bool wasLocked = d->isLocked();
    if (!wasLocked && d->lock(1, 0) != 0) {
        ADD_FAILURE() << "cannot lock";
        return out;
    }
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            out.push_back(d->getRow(y)[x]);
    if (!wasLocked)
        d->unlock();
    return out;
}

void FontFixture::paintPattern(Drawable* d)
{
    ASSERT_EQ(d->lock(1, 1), 0);
    // Values stay within 0x1000 to 0x1FFF. A step right adds 7 and a step down adds 13, modulo
    // 0x1000: (3, 2) gives 21 + 26 = 47, so 0x102F.
    for (int y = 0; y < d->getHeight(); ++y)
        for (int x = 0; x < d->getWidth(); ++x)
            d->getRow(y)[x] = uint16_t(0x1000 + ((x * 7 + y * 13) & 0x0FFF));
    ASSERT_EQ(d->unlock(), 0);
}

TypefaceMeasures FontFixture::measuresOf(Drawable* scratch, const char* face, int points, int bold)
{
    TypefaceMeasures m;
    EXPECT_EQ(scratch->beginGDI(), 0);
    HDC dc = scratch->getDC();
    LOGFONTA description{};
    // A negative height asks for the character height without internal leading. 10 points at 96
    // dpi give 10 * 96 / 72 = 13.33, rounded to -13.
    description.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    description.lfQuality = PROOF_QUALITY;
    std::snprintf(description.lfFaceName, sizeof description.lfFaceName, "%s", face);
    HFONT typeface = CreateFontIndirectA(&description);
    HGDIOBJ previous = SelectObject(dc, typeface);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SIZE row0{};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26, &row0);
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // device context. The context itself is used only until endGDI.
    SelectObject(dc, previous);
    DeleteObject(typeface);
    scratch->endGDI();
    m.height = int(metrics.tmHeight);
    m.descent = int(metrics.tmDescent);
    m.row0Width = int(row0.cx);
    return m;
}

std::string FontFixture::bytesOf(Font* f)
{
    std::ostringstream out;
    EXPECT_EQ(f->save(out), 0);
    return out.str();
}

}  // namespace fonttest
