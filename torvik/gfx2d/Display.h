// The console's display screen as the drawing code sees it: the console registers its screen
// here once the screen exists and withdraws it before destroying it. The screen holds the
// display's shared PixelFormat and the format code of its layout (see pixelFormatCode).
#pragma once

class Bitmap;

// Registers the console's screen and where it keeps its format code (null: none).
void setDisplayScreen(Bitmap* screen, int* formatCode);
// The console's screen, or null.
Bitmap* displayScreen();
// Where the screen keeps its format code, or null.
int* displayFormatCode();
