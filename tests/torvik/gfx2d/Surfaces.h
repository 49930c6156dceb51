// The drawing tests' fixture: 16-bit surfaces of the DirectDraw stand-in, each wrapped in the
// test seam's Bitmap, with helpers to read and write pixels and to read the log.
#pragma once

#include "ScriptedSurface.h"
#include "TestSeam.h"
#include "platform/ddraw.h"
#include "platform/testing.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

struct Masks {
    DWORD red, green, blue;
};
constexpr Masks k565{0xF800, 0x07E0, 0x001F};
constexpr Masks k555{0x7C00, 0x03E0, 0x001F};

class Surfaces : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the DirectDraw object anew on a primary driver with these "hardware" capabilities.
    void useDriver(const platform::testing::DisplayDriverSettings& driver);

    // A new surface of w x h pixels in the given layout (system memory with bit 0 of flags).
    IDirectDrawSurface4* makeSurface(int w, int h, Masks masks = k565, int flags = 0);
    // A Bitmap over a new surface; deleted with the fixture.
    Bitmap* make(int w, int h, Masks masks = k565, int flags = 0);

    // A Bitmap over a scripted surface, which records and may answer the copies into it.
    Bitmap* makeScripted(int w, int h, ScriptedSurface*& script, Masks masks = k565);

    // Every pixel of the bitmap, row by row (locks and unlocks it when it is not locked).
    std::vector<uint16_t> pixels(Drawable* d);
    uint16_t pixel(Drawable* d, int x, int y);
    // Fills the bitmap with `value(x, y)`.
    template <class F> void paint(Drawable* d, F value);
    // Fills with a pattern where every pixel differs from its neighbours (and from 0 and 1).
    void paintPattern(Drawable* d, uint16_t seed = 0x1234);
    // The lines of torvik.log written so far.
    std::vector<std::string> logLines();

    IDirectDraw4* directDraw = nullptr;
    std::vector<std::unique_ptr<Bitmap>> made;
};

template <class F> void Surfaces::paint(Drawable* d, F value)
{
    bool wasLocked = d->isLocked();
    if (!wasLocked) {
        ASSERT_EQ(d->lock(0, 0), 0);
    }
    for (int y = 0; y < d->getHeight(); ++y)
        for (int x = 0; x < d->getWidth(); ++x)
            d->getRow(y)[x] = uint16_t(value(x, y));
    if (!wasLocked) {
        ASSERT_EQ(d->unlock(), 0);
    }
}
