// The bitmap tests' fixture.
#include "BitmapFixture.h"

#include "torvik/Report.h"

namespace bitmaptest {

namespace {

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

void put32(std::string& s, uint32_t v)
{
    // Lowest byte first whatever the host's order: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

// No console is opened here: a test that needs a screen calls openConsole itself, and one that
// needs its absence simply does not.
void BitmapFixture::SetUp()
{
    platform::testing::useVirtualMachine();
    platform::testing::resetDisplay();
    platform::testing::clearFaults();
    platform::testing::setDesktop(1024, 768, 16);
    platform::testing::setRealTimeSleep(false);
}

void BitmapFixture::openConsole(int width, int height, int flags)
{
    console = newConsole(nullptr, SW_SHOW, width, height, 0, reinterpret_cast<void*>(&windowProc), flags);
    ASSERT_NE(console, nullptr);
    ASSERT_NE(console->getScreen(), nullptr);
}

void BitmapFixture::TearDown()
{
    // Faults a test left armed must not hit the calls that clean up; then the drawables are
    // released before the console goes.
    platform::testing::clearFaults();
    for (Drawable* d : made)
        d->release();
    if (getConsole())
        DestroyConsole(getConsole());
    // Messages still queued are dispatched before the window class is unregistered, so none is
    // left over for the next test.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    UnregisterClassA("Torvik", nullptr);
    platform::testing::resetDisplay();
    setDebugLevel(0);
}

Drawable* BitmapFixture::keep(Drawable* d)
{
    // Null passes through unrecorded, so a test can wrap a call that may fail and check the result
    // afterwards.
    if (d)
        made.push_back(d);
    return d;
}

Drawable* BitmapFixture::bitmap(int w, int h, int flags)
{
    Drawable* d = keep(newBitmap(w, h, flags));
    EXPECT_NE(d, nullptr);
    if (d) {
        EXPECT_EQ(d->getLastResult(), 0);
    }
    return d;
}

std::vector<uint16_t> BitmapFixture::pixels(Drawable* d)
{
    std::vector<uint16_t> all;
    EXPECT_EQ(d->lock(0, 0), 0);
    for (int y = 0; y < d->getHeight(); ++y)
        all.insert(all.end(), d->getRow(y), d->getRow(y) + d->getWidth());
    EXPECT_EQ(d->unlock(), 0);
    return all;
}

unsigned long BitmapFixture::patternColor(int x, int y)
{
    // Values with their low bits copied from the top ones, as 5-6-5 gives them back.
    auto five = [](int v) {
        // The top bits fill the low ones: 18 (10010) becomes 144 | 4 = 148, which cuts back to 18
        // when shifted right by 3.
        v &= 31;
        return unsigned((v << 3) | (v >> 2));
    };
    auto six = [](int v) {
        v &= 63;
        return unsigned((v << 2) | (v >> 4));
    };
    // Pixel (0, 0) is five(0), six(3), five(1), which is 0x000C08; pixel (1, 0) is five(7),
    // six(4), five(4), which is 0x391021.
    return (five(x * 7 + y) << 16) | (six(x + y * 5 + 3) << 8) | five(x * 3 + y * 11 + 1);
}

void BitmapFixture::paintPattern(Drawable* d)
{
    ASSERT_EQ(d->lock(0, 0), 0);
    for (int y = 0; y < d->getHeight(); ++y)
        for (int x = 0; x < d->getWidth(); ++x)
            d->getRow(y)[x] = d->makeColor(patternColor(x, y));
    ASSERT_EQ(d->unlock(), 0);
}

std::string BitmapFixture::rawImage(int w, int h, const std::vector<unsigned long>& rgb, int bitsPerPixel)
{
    // The depth goes only into the header: each pixel is written as three bytes, red first, and
    // `rgb` is not checked against w x h, so tests can build headers that disagree with their
    // data.
    std::string s;
    put32(s, uint32_t(w));
    put32(s, uint32_t(h));
    put32(s, uint32_t(bitsPerPixel));
    for (unsigned long c : rgb) {
        s.push_back(char((c >> 16) & 0xFF));
        s.push_back(char((c >> 8) & 0xFF));
        s.push_back(char(c & 0xFF));
    }
    return s;
}

}  // namespace bitmaptest
