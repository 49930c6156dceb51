// text: bitmap fonts. The screen's default font prints with Drawable::print; a font rendered
// from a typeface draws in any colour onto any Drawable, measures text and tells how much of
// it fits; a font is saved to a font file and read back. Text is drawn on the unlocked surface.
#include <torvik/torvik.h>

#include <cstdio>
#include <fstream>
#include <sstream>

static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

int main()
{
    Console* console = newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&windowProc), 0);
    if (!console) {
        DestroyConsole(getConsole());
        std::printf("text: no console\n");
        return 1;
    }
    Screen* screen = console->getScreen();
    screen->clear(getColor(0, 0, 0));

    // [print]
    // The screen's own font, made on first use; the last argument 1 leaves the background alone.
    int advance = screen->print(10, 10, "Printed with the default font", 1);
    Font* standard = screen->getFont();
    std::printf("text: default font: height %d, line %d pixels wide\n", standard ? standard->getHeight() : 0,
        advance);
    // [print]

    // [font]
    // A font of its own: the typeface is found through the system's fonts.
    Font* font = newFont("Liberation Sans", 16, 1);
    if (!font) {
        std::printf("text: no font\n");
        DestroyConsole(console);
        return 1;
    }
    font->drawTextInColor(screen, "Yellow, bold, 16 points", getColor(255, 255, 0), 10, 40, 1);
    font->setColor(getColor(0, 255, 255));
    font->setBackground(getColor(0, 0, 128));
    font->drawText(screen, "Cyan on blue", 10, 70, 0);
    const char* sentence = "A line that is far too long for a small box";
    int fitting = font->fitText(sentence, 150);
    std::printf("text: \"%s\" is %d pixels wide; fits: %d of %d characters in 150\n", sentence,
        font->getTextWidth(sentence, -1), fitting,
        static_cast<int>(std::char_traits<char>::length(sentence)));
    // [font]

    // [font-file]
    // Rendering a font is slow; a program ships the font file instead and reads it back.
    {
        std::ofstream out("title.zft", std::ios::binary);
        if (font->save(out) != 0 || !out.good())
            std::printf("text: cannot write title.zft\n");
    }
    std::ifstream in("title.zft", std::ios::binary);
    Font* loaded = newFont(in);
    in.seekg(0, std::ios::end);
    std::printf("text: font file: %lld bytes, height %d read back\n", static_cast<long long>(in.tellg()),
        loaded ? loaded->getHeight() : 0);
    // [font-file]

    // [screen-font]
    // The screen takes the loaded font over for print: it releases it when replaced or at
    // DestroyConsole, so the program does not release it itself.
    if (loaded) {
        screen->setFont(loaded);
        screen->print(10, 100, "Printed with the loaded font", 1);
    }
    // [screen-font]
    screen->present();
    font->release();
    DestroyConsole(console);
    return 0;
}
