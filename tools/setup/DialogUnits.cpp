// Dialog-unit conversion, rounding like a multiply-then-divide with a half added.
#include "DialogUnits.h"

namespace quaverosetup {

namespace {

// Scales dialog units through one helper that rounds halves away from zero, in a wider type so the
// product cannot overflow: 187 horizontal units at base 6 give (1122 + 2) / 4 = 281.
int scaleRounded(int value, int numerator, int denominator)
{
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

int horizontalPixels(int units, DialogBaseUnits base) { return scaleRounded(units, base.x, 4); }

int verticalPixels(int units, DialogBaseUnits base) { return scaleRounded(units, base.y, 8); }

DialogRect toPixels(const DialogRect& units, DialogBaseUnits base)
{
    int left = horizontalPixels(units.x, base);
    int top = verticalPixels(units.y, base);
    // The size comes from the rounded edges: x 7 with width 87 spans 11 to 141, so 130 pixels,
    // though 87 alone would round to 131.
    int right = horizontalPixels(units.x + units.width, base);
    int bottom = verticalPixels(units.y + units.height, base);
    return {left, top, right - left, bottom - top};
}

}  // namespace quaverosetup
