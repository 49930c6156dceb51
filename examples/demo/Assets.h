// The demo's assets, as a program ships them: a picture and a tune packed at start into a
// compressed, enciphered archive ("demo.arc" in the current directory), which then becomes the
// console's default resource stream. The picture is read back from it as a bitmap; the tune is
// streamed from it (the member deciphered and inflated on the stream's own thread) and played
// once more as a 3D clip that follows the player's square. A MIDI tune from the folder plays under
// it through the music performance.
#pragma once

#include "torvik/torvik.h"

#include <string>

class Assets {
public:
    // Packs the files of `folder` with `key`, opens the archive and sets it as the default.
    Assets(const std::string& folder, const std::string& key);
    ~Assets();

    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    // What worked: the archive always when ready(); picture and sounds may be missing (no
    // sound device, for one).
    bool ready() const { return archive != nullptr; }
    Drawable* picture() const { return pictureBitmap; }

    // Starts the streamed tune, the 3D clip and the MIDI tune (when there is sound and music).
    void startSound();
    // Moves the 3D clip to the player's square, (x, y) on the 640 x 480 screen.
    void follow(Console* console, int x, int y);

    // One line on what was packed and what plays, for the summary.
    std::string describe() const;

private:
    bool pack(const std::string& folder, const std::string& key);

    ResourceStream* archive = nullptr;
    Drawable* pictureBitmap = nullptr;
    SoundBuffer* stream = nullptr;
    SoundBuffer* clip = nullptr;
    SoundBuffer* music = nullptr;
    std::string folder;
    int packedBytes = 0;
};
