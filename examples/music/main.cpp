// music: a Standard MIDI File played through the sound device's music performance. The thread
// that makes the console starts the platform's object runtime first (music objects come from
// it); streamMidiFile then gives a stream, the carrier, that the synthesizer renders the song
// into; it plays once and stops by itself at the song's end, or when the program stops it.
#include <torvik/torvik.h>

#include <cstdio>

static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

int main(int argc, char** argv)
{
    const char* song = argc > 1 ? argv[1] : "tune.mid";
    // [runtime]
    // Music needs the object runtime on the thread that makes the console; without it the
    // sound device still plays clips and streams, but streamMidiFile gives null.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Console* console = newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&windowProc), 0);
    // [runtime]
    if (!console || !console->getSoundDevice()) {
        std::printf("music: no console or no sound device\n");
        DestroyConsole(getConsole());
        CoUninitialize();
        return 1;
    }
    std::printf("music: performance %s\n", console->getSoundDevice()->getPerformance() ? "ready" : "missing");

    // [play]
    // The song plays into a stream of its own; it ends by itself, or stop ends it earlier.
    SoundBuffer* music = streamMidiFile(song, 0);
    if (music) {
        music->setVolume(-600);
        music->play(0);
        Sleep(1500);
        std::printf("music: %s after 1.5 s\n", music->isPlaying() ? "playing" : "ended");
        music->stop();
        std::printf("music: %s after stop\n", music->isPlaying() ? "playing" : "stopped");
        music->release();
    }
    // [play]
    std::printf(
        "music: a missing file gives %s\n", streamMidiFile("no-such-song.mid", 0) ? "a carrier" : "null");

    DestroyConsole(console);
    CoUninitialize();
    return music ? 0 : 1;
}
