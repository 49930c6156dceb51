// The demo's video: a short clip (made by ffmpeg when the demo is built) playing in a corner of
// the screen through the AVI reader, looping, and --record FILE.avi, which writes every frame the
// demo presents through the AVI writer.
#pragma once

#include "torvik/torvik.h"

#include <string>

class Video {
public:
    // Opens the clip `clipPath` (may be missing: the demo runs on without it) and, when
    // `recordPath` is not empty, the writer of 640 x 480 frames at `framesPerSecond`.
    Video(const std::string& clipPath, const std::string& recordPath, int framesPerSecond);
    ~Video();

    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    // False when a recording was asked for and the writer could not be made.
    bool ready() const { return recordPath.empty() || writer; }
    // Paints the clip's frame of now at (x, y) of the screen, starting it over at its end.
    void drawClip(Screen* screen, int x, int y);
    // Appends the screen's frame to the recording; 0, or the writer's result.
    int record(Screen* screen);

    // One line on the clip and the recording, for the summary.
    std::string describe() const;

private:
    VideoReader* clip = nullptr;
    Drawable* clipFrame = nullptr;
    VideoWriter* writer = nullptr;
    std::string recordPath;
    int shown = 0;
    int recorded = 0;
};
