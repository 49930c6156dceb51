// The icon pixmaps, drawn in the 16-colour palette, and the window icons made from them.
#include "ProgramIcon.h"

#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

namespace quaverosetup {

namespace {

// Keeps the program icon as two XPM pictures in the source and hands them to FLTK in two ways. The
// about dialog shows the shared 32-pixel pixmap from programIcon(), while setProgramIcons() turns
// both sizes into RGB images for a window's icon. In each picture the first string gives width,
// height, colour count and characters per pixel, and the palette and pixel rows that follow must
// agree with it.
const char* const kIcon32[] = {
    "32 32 8 1",
    "  c None",
    ". c #000000",
    "g c #808080",
    "G c #C0C0C0",
    "b c #000080",
    "B c #0000FF",
    "Y c #FFFF00",
    "R c #FF0000",
    "                                ",
    "                                ",
    " .............................. ",
    " .GGGGGGGGGGGGGGGGGGGGGGGGGGGG. ",
    " .GGGGGGGGGGGGGGGGGGGGGGGGGGGG. ",
    " .GG........................GG. ",
    " .GG.bbbbbbbbbbbbbbbbbbbbbb.GG. ",
    " .GG.bbbbbbbbbYYbbbbbbBBBbb.GG. ",
    " .GG.bbbbbbbbbYYYbbbbbbbBbb.GG. ",
    " .GG.bbbbbbbbbYbYYbbbbbbBbb.GG. ",
    " .GG.bbbbbbbbbYbbYYbbbbbbbb.GG. ",
    " .GG.bbbbbbbbbYbbbYYbbbbbbb.GG. ",
    " .GG.bbbbbbbbbYbbbbYbbbbbbb.GG. ",
    " .GG.bbbbbbbbbYbbbbYbbbbbbb.GG. ",
    " .GG.bbbbbYYYYYbbbYbbbbbbbb.GG. ",
    " .GG.bbbbYYYYYYbbbbbbbbbbbb.GG. ",
    " .GG.bbbbYYYYYYbbbbbbbbbbbb.GG. ",
    " .GG.bbbbbYYYYbbbbbbbbbbbbb.GG. ",
    " .GG.bbbbbbbbbbbbbbbbbbbbbb.GG. ",
    " .GG........................GG. ",
    " .GGGGGGGGGGGGGGGGGGGGGGGGGGGG. ",
    " .GGGGRGGGGGGGGGGGGGGGGGGgggGG. ",
    " .GGGGGGGGGGGGGGGGGGGGGGGGGGGG. ",
    " .............................. ",
    "            .gggggg.            ",
    "            .gggggg.            ",
    "            ........            ",
    "       .GGGGGGGGGGGGGGGG.       ",
    "       .GGGGGGGGGGGGGGGG.       ",
    "       ..................       ",
    "                                ",
    "                                ",
};
// A separate small drawing rather than a scaled copy; its palette has six entries because it uses
// neither the dark grey nor the bright blue of the large one.
const char* const kIcon16[] = {
    "16 16 6 1",
    "  c None",
    ". c #000000",
    "G c #C0C0C0",
    "b c #000080",
    "Y c #FFFF00",
    "R c #FF0000",
    "                ",
    "................",
    ".GGGGGGGGGGGGGG.",
    ".GbbbbbYbbbbbbG.",
    ".GbbbbbYYbbbbbG.",
    ".GbbbbbYbYbbbbG.",
    ".GbbbbbYbYbbbbG.",
    ".GbbYYYYbbbbbbG.",
    ".GbbYYYYbbbbbbG.",
    ".GbbbbbbbbbbbbG.",
    ".GGGGGGGGGGGRGG.",
    "................",
    "      ....      ",
    "   .GGGGGGGG.   ",
    "   ..........   ",
    "                ",
};

}  // namespace

Fl_Pixmap& programIcon()
{
    // Made on the first call and kept until the program exits, because a widget given this image
    // stores only a pointer to it.
    static Fl_Pixmap icon(kIcon32);
    return icon;
}

void setProgramIcons(Fl_Window& window)
{
    // The window copies the images, so these only need to live for the call.
    Fl_Pixmap small(kIcon16);
    // The conversion keeps the pixels marked None transparent.
    Fl_RGB_Image big(&programIcon());
    Fl_RGB_Image little(&small);
    const Fl_RGB_Image* icons[] = {&big, &little};
    // The count must match the array; offering two sizes lets the desktop pick the one that fits
    // best.
    window.icons(icons, 2);
}

}  // namespace quaverosetup
