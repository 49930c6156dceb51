// Dialog units to pixels. The dialogs were laid out in dialog units of an 8-point UI font
// (Tahoma 8): a horizontal unit is a quarter of the font's average character width, a vertical
// unit an eighth of its height. Every control goes through the same conversion, so the layout
// keeps its proportions.
#pragma once

namespace quaverosetup {

// A rectangle: position and size, in dialog units or in pixels.
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The font's average character width and height in pixels.
struct DialogBaseUnits {
    int x = 6;
    int y = 13;
};

// Tahoma 8 at 96 dots per inch: characters 6 pixels wide on average, 13 high.
inline constexpr DialogBaseUnits kUiFontBaseUnits{6, 13};

// The pixel size of the widgets' text. Tahoma 8 is 11 pixels at 96 dots per inch; our face
// (Liberation Sans, see chooseUiFont) is wider, and at 10 pixels it takes Tahoma's widths.
inline constexpr int kUiFontPixels = 10;

// Horizontal and vertical dialog units to pixels, rounded to the nearest pixel.
int horizontalPixels(int units, DialogBaseUnits base = kUiFontBaseUnits);
int verticalPixels(int units, DialogBaseUnits base = kUiFontBaseUnits);

// A whole rectangle to pixels; edges are converted, so neighbours that touch keep touching.
DialogRect toPixels(const DialogRect& units, DialogBaseUnits base = kUiFontBaseUnits);

}  // namespace quaverosetup
