// Video: readers that paint the frame of a point in time onto a 16-bit Drawable, and a writer
// that appends Drawables to an AVI file as frames.
//
// Two readers share the VideoReader interface. The AVI reader ("AVIVideoReader") decodes any
// frame of an AVI file by its index, converts it to the display's layout and can play the file's
// PCM sound track in step; it keeps time with the tick count from the first request "now". The
// multimedia-stream reader ("MMVideoReader") plays any video file the platform decodes, each
// frame in turn on the stream's own clock, straight into a bitmap of the video's size, which it
// then scales onto the caller's drawable. The caller owns every reader and writer a factory
// returns and ends it with release.
#pragma once

#include "torvik/Drawable.h"
#include "torvik/Export.h"
#include "torvik/Tracked.h"
#include "torvik/Vector2D.h"

class SoundBuffer;

// getFrame of the AVI reader: no frame can be had for the index (a file that ends early).
constexpr int TORVIK_NO_FRAME = -1123;
// The AVI reader's lastResult when the file's frames have no decoder.
constexpr int TORVIK_NO_FRAME_DECODER = TORVIK_CANNOT_OFFER;

// Operations 0 `release` (stops the sound, ends the reader) and 1 `getTypeName` come first.
class TORVIK_API VideoReader : public Tracked {
public:
    // 2: the frame size in pixels.
    virtual Vector2D getSize() = 0;
    // 3: paints a frame onto `target` (null: the stored target). AVI reader: the frame of `time`
    // seconds from the start of the video, or of the clock when `time` is negative (the first
    // such call starts the clock and the sound); 0 painted (or the target could not be locked,
    // or the decoder gave a bit depth other than 16 or 24), 1 the time lies past the last frame
    // (or before the first), -1 no target or one of another size than getSize, -1123 no frame
    // for the index. Multimedia reader: the next frame on the stream's clock (`time` is not used;
    // the call may wait until the frame is due); 0, or 1 when the stream has no more frames.
    virtual int getFrame(Drawable* target, float time) = 0;
    // 4: the stored target. AVI reader: -1 and nothing changes for a target of another size;
    // otherwise the previous target is released, `target` (may be null) is kept and 0 answered;
    // the caller still owns what it stored, and the reader does not release it at its end.
    // Multimedia reader: -1 once the first frame was asked for, -2 for null or another size;
    // otherwise the reader's own bitmap is released and `target` becomes it (the reader owns it).
    virtual int setTarget(Drawable* target) = 0;
    // 5: the sound stream of the AVI reader's sound track (the reader keeps it), or null; always
    // null for the multimedia reader.
    virtual SoundBuffer* getSound() = 0;
    // 6: AVI reader: stops the sound and starts over (the clock and the sound track); the
    // multimedia reader cannot go back and does nothing. 0.
    virtual int rewind() = 0;
    // 7: the result of opening the file: 0 for every reader a factory returns.
    virtual int getLastResult() = 0;

protected:
    // 8
    virtual ~VideoReader() = default;
};

// An AVI reader for the first video stream of `fileName`; with `withSound` also the first sound
// track when it is PCM and there is a sound device (as a 3D sound with `sound3D`). Null when the
// file has no readable video stream or its frames cannot be decoded.
TORVIK_API VideoReader* newVideoReader(const char* fileName, int withSound, int sound3D);

// A multimedia reader for the video of `fileName`, with its sound (when it has any the platform
// decodes) played from the first frame on when `withSound`. The third argument is not used. Null
// when there is no screen; a file that cannot be played answers 1 from the first getFrame.
TORVIK_API VideoReader* newMMVideoReader(const char* fileName, int withSound, int third);

// Operations 0 `release` (completes the file) and 1 `getTypeName` ("VideoWriter") come first.
class TORVIK_API VideoWriter : public Tracked {
public:
    // 2: the frame size in pixels.
    virtual Vector2D getSize() = 0;
    // 3: appends `frame` as the next frame, a key frame; the platform's result of the write (the
    // frame index advances even when it fails, leaving a gap). A drawable of another size is
    // cut at the end of the frame buffer, or leaves the rest of the previous frame.
    virtual int addFrame(Drawable* frame) = 0;
    // 4: the result of the last step of opening: 0 for every writer a factory returns.
    virtual int getLastResult() = 0;

protected:
    ~VideoWriter() = default;
};

// A writer of `fileName` (made anew) with frames of `size` at `framesPerSecond`. Frames are 24-bit
// bottom-up bitmaps, stored as they are, or with flags bit 0 through the compressor that the
// platform's compression options name (the setting TORVIK_AVI_COMPRESSOR). Null when the file or
// its stream cannot be made, the options are refused, or the compressor cannot be set up.
TORVIK_API VideoWriter* newVideoWriter(
    const char* fileName, const Vector2D& size, int framesPerSecond, int flags);
