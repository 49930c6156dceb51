// The demo's animated test scene: one frame drawn with the 2D operations of a Drawable (fills,
// lines, rectangles, keyed and scaled blits, a blend and a rotation) into the console's screen.
#pragma once

#include "torvik/torvik.h"

class Scene {
public:
    // Makes the scene's bitmaps on the console's screen; ready() tells whether that worked.
    explicit Scene(Screen* screen);
    ~Scene();

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool ready() const { return sprite && rotated && blended; }
    // Draws frame number `frame` into the screen's back buffer; 0, or the first failing result.
    int draw(int frame);

private:
    void paintSprite();
    int drawBackground(int frame);
    int drawSprites(int frame);

    Screen* screen;
    Drawable* sprite = nullptr;
    Drawable* rotated = nullptr;
    Drawable* blended = nullptr;
    unsigned short key = 0;
};
