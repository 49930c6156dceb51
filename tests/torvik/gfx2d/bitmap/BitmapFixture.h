// The bitmap tests' fixture: a fresh virtual machine (16-bit desktop of 1024 x 768) with a
// windowed console, helpers that make bitmaps (released with the fixture), read and paint their
// pixels, and turn pictures into byte strings for the image streams.
#pragma once

#include "platform/testing.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bitmaptest {

class BitmapFixture : public ::testing::Test {
public:
    // Every pixel, row by row (locks and unlocks).
    static std::vector<uint16_t> pixels(Drawable* d);
    // Fills the drawable with a pattern of distinct colours that the 5-6-5 layout holds exactly.
    static void paintPattern(Drawable* d);
    // The 8-bit colour of pattern pixel (x, y) as 0x00RRGGBB.
    static unsigned long patternColor(int x, int y);

protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the console (a window screen of width x height; console flags as newConsole takes).
    void openConsole(int width = 640, int height = 480, int flags = 0);
    // Keeps `d` to be released at the end of the test; returns it.
    Drawable* keep(Drawable* d);
    // newBitmap(w, h, flags), which must succeed with result 0.
    Drawable* bitmap(int w, int h, int flags = 0);

    // A raw image: the 12-byte header and width x height pixels of `rgb` (0x00RRGGBB each).
    static std::string rawImage(int w, int h, const std::vector<unsigned long>& rgb, int bitsPerPixel = 24);

    Console* console = nullptr;
    std::vector<Drawable*> made;
};

}  // namespace bitmaptest
