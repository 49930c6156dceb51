// The demo's clip and recording (see Video.h).
#include "Video.h"

// A missing clip is only a warning, and drawClip() then does nothing. A missing writer is an
// error, and ready() turns false because recordPath is set without a writer.
Video::Video(const std::string& clipPath, const std::string& recordPath, int framesPerSecond)
    : recordPath(recordPath)
{
    clip = newVideoReader(clipPath.c_str(), 0, 0);
    if (clip) {
        Vector2D size = clip->getSize();
        // Made in the clip's own size, so drawClip() can copy the frame unscaled.
        clipFrame = newBitmap(size.x, size.y, 1);
    } else {
        ReportWarning(0, ("Demo plays no clip: cannot read " + clipPath).c_str(), 1);
    }
    if (!recordPath.empty()) {
        writer = newVideoWriter(recordPath.c_str(), Vector2D{640, 480}, framesPerSecond, 0);
        if (!writer)
            ReportError(0, ("Demo cannot record to " + recordPath).c_str());
    }
}

Video::~Video()
{
    // The writer completes the file when it is released.
    if (writer)
        writer->release();
    if (clip)
        clip->release();
    if (clipFrame)
        clipFrame->release();
}

void Video::drawClip(Screen* screen, int x, int y)
{
    if (!clip || !clipFrame)
        return;
    int result = clip->getFrame(clipFrame, -1);
    if (result == 1) {
        // Past its end: the clip starts over with this frame.
        clip->rewind();
        // Tried only once more, so a clip that yields no frame even after rewinding is skipped for
        // this call instead of looping forever.
        result = clip->getFrame(clipFrame, -1);
    }
    if (result != 0)
        return;
    screen->blit(clipFrame, x, y, 0, 0, -1, -1, 0);
    ++shown;
}

// Without a writer this returns 0, so the main loop can call it every frame whether or not a
// recording was asked for.
int Video::record(Screen* screen)
{
    if (!writer)
        return 0;
    int result = writer->addFrame(screen);
    if (result == 0)
        ++recorded;
    return result;
}

std::string Video::describe() const
{
    std::string line = clip ? "clip shown in " + std::to_string(shown) + " frames" : "no clip";
    if (!recordPath.empty())
        line += ", " + std::to_string(recorded) + " frames recorded to " + recordPath;
    return line;
}
