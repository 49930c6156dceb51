// The layout of a rendered font: four rows of glyphs, each row drawn from x = 0 with one pixel
// between glyphs, row r at y = r × the character height. The glyph bitmap is as wide as the
// first row set as one string plus 26 pixels, and five character heights high.
#pragma once

constexpr const char* fontRows[4] = {
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "abcdefghijklmnopqrstuvwxyz",
    "0123456789`~!@#$%^&*()-_=+",
    "\\|,.<>/?'\";:[]{} ",
};

// The lower-case letters that reach below the baseline; the cells of the others are cut above
// the descent.
constexpr const char* fontDescenders = "gjpqy";
