// A stream: one looping software buffer of about one or two seconds, refilled from an input
// stream or an InputFilter by a thread of its own while it plays, until the source ends and
// what was written has been played. As the carrier of music, a synthesizer port fills the buffer
// instead, and a music thread follows the performance's notifications.
#pragma once

#include "sound/SoundBufferImpl.h"

#include <cstdint>
#include <iosfwd>

class SoundStream final : public SoundBufferImpl {
public:
    // A stream in `format` on `device` with the buffer size rule's ring; the source is set by
    // the factory (and may be none: the stream then ends at once).
    SoundStream(SoundDevice* device, const WAVEFORMATEX& format, int userFlags);

    void setSource(ResourceStream* archive, std::istream* in);
    void setSource(InputFilter* source, bool owned);
    // Ends the input stream's sound after `bytes` (the end of a wave file's data chunk).
    void limitSource(uint64_t bytes) { sourceLeft = bytes; }

private:
    ~SoundStream() override;

    HRESULT startStream() override;
    static DWORD threadMain(LPVOID stream);
    // A music carrier's start: the music thread, then the segment, then the buffer looping.
    HRESULT startMusic();
    static DWORD musicThreadMain(LPVOID stream);
    void runMusic();
    void run();
    // Writes up to `bytes` of the source into the part; what it wrote.
    DWORD readSource(void* part, DWORD bytes);
    // Plays the buffer again after its restore, unless the stream was stopped meanwhile.
    void resume();
    // Waits until the play cursor has passed `writePos` (or the buffer is lost or stopped).
    void drain(DWORD writePos);
    DWORD reduce(int64_t position) const;
    // The byte value of silence in the stream's format.
    int silence() const;

    // The settings as they were when the running thread started (changes wait for the next play).
    DWORD runInterval = 0;
    DWORD runLead = 0;
    // The input stream's bytes still to be played; no limit unless the factory set one.
    uint64_t sourceLeft = UINT64_MAX;
};
