// The demo's scene. Everything moves with the frame number only, so a given frame always looks
// the same (the screenshot test relies on that).
#include "Scene.h"

namespace {

constexpr int kSprite = 64;

int bounce(int frame, int speed, int range)
{
    int span = range > 0 ? range : 1;
    int p = (frame * speed) % (2 * span);
    return p < span ? p : 2 * span - p;
}

}  // namespace

Scene::Scene(Screen* s)
    : screen(s)
{
    sprite = newBitmap(kSprite, kSprite, 0);
    rotated = newBitmap(kSprite, kSprite, 0);
    blended = newBitmap(kSprite, kSprite, 0);
    if (!ready())
        return;
    key = screen->makeColor(255, 0, 255);
    paintSprite();
}

Scene::~Scene()
{
    for (Drawable* d : {sprite, rotated, blended})
        if (d)
            d->release();
}

// A ring with a cross on the key colour: what is not ring or cross stays see-through.
void Scene::paintSprite()
{
    sprite->clear(key);
    sprite->setColorKey(key);
    sprite->setTransparent(1);
    if (sprite->lock(0, 0) != 0)
        return;
    const int c = kSprite / 2;
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            int d2 = (x - c) * (x - c) + (y - c) * (y - c);
            if (d2 <= 30 * 30 && d2 >= 22 * 22)
                sprite->getRow(y)[x] = sprite->makeColor(255, 200 - y * 2, 40 + x * 3);
        }
    }
    sprite->fillRect(c - 3, 8, c + 2, kSprite - 9, sprite->makeColor(255, 255, 255));
    sprite->fillRect(8, c - 3, kSprite - 9, c + 2, sprite->makeColor(40, 220, 90));
    sprite->unlock();
}

int Scene::draw(int frame)
{
    if (!ready())
        return -1;
    if (int result = drawBackground(frame))
        return result;
    return drawSprites(frame);
}

int Scene::drawBackground(int frame)
{
    const int w = screen->getWidth(), h = screen->getHeight();
    if (int result = screen->clear(screen->makeColor(16, 24, 48)))
        return result;
    if (int result = screen->lock(0, 0))
        return result;
    // Colour bars that scroll sideways.
    const int bars = 8;
    for (int i = 0; i < bars; ++i) {
        int x = (i * w / bars + frame * 2) % w;
        unsigned short colour = screen->makeColor((i & 1) * 255, ((i >> 1) & 1) * 255, ((i >> 2) & 1) * 255);
        screen->fillRect(x, h - 40, x + w / bars / 2, h - 1, colour);
    }
    // A fan of lines from the centre and nested rectangles.
    const int cx = w / 2, cy = h / 2;
    for (int i = 0; i < 32; ++i) {
        int x = (i * w / 32 + frame * 3) % w;
        screen->line(cx, cy, x, 0, screen->makeColor(80 + i * 5, 80, 200 - i * 4));
    }
    for (int i = 0; i < 6; ++i) {
        int inset = 10 + i * 12 + bounce(frame, 1, 10);
        screen->rectangle(
            inset, inset, w - 1 - inset, h - 60 - inset, screen->makeColor(255 - i * 30, 160, i * 40));
    }
    screen->hLine(h - 50, 0, w - 1, screen->makeColor(255, 255, 0));
    screen->vLine(bounce(frame, 4, w - 1), 0, h - 51, screen->makeColor(0, 255, 255));
    return screen->unlock();
}

int Scene::drawSprites(int frame)
{
    const int w = screen->getWidth(), h = screen->getHeight();
    // A keyed blit that bounces around.
    int x = bounce(frame, 3, w - kSprite), y = bounce(frame, 2, h - 60 - kSprite);
    int result = screen->blit(sprite, x, y, 0, 0, kSprite - 1, kSprite - 1, 1);
    if (result != 0 && result != TORVIK_CLIPPED_AWAY)
        return result;

    // A scaled copy that breathes.
    int size = kSprite + bounce(frame, 2, 96);
    Rect big{w - 20 - size, 20, w - 21, 19 + size};
    if ((result = screen->stretchBlit(&big, sprite, nullptr, 1)))
        return result;

    // The sprite rotated in whole-degree steps, then copied with its key.
    if ((result = rotated->clear(key)) || (result = rotated->setColorKey(key)))
        return result;
    if ((result = rotated->rotate(sprite, (frame * 3) % 360)))
        return result;
    if ((result = screen->blit(rotated, 20, h - 60 - kSprite - 20, 0, 0, kSprite - 1, kSprite - 1, 1)))
        return result;

    // Half the sprite over a copy of the screen's top-left corner.
    if ((result = blended->blit(screen, 0, 0, 0, 0, kSprite - 1, kSprite - 1, 0)))
        return result;
    blended->blend(sprite, 0, 0, 0.5f, 0.5f);
    return screen->blit(blended, w / 2 - kSprite / 2, 10, 0, 0, kSprite - 1, kSprite - 1, 0);
}
