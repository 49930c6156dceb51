// The common implementation of clips and streams: the platform buffer and its copies, the 3D
// interfaces, the play/stop protocol with its log lines, and the state a stream's thread shares
// with the caller (atomics, the wake event, the thread handle).
#pragma once

#include "platform/dsound.h"
#include "platform/host.h"
#include "torvik/SoundBuffer.h"

#include <atomic>
#include <iosfwd>
#include <vector>

class MusicSegment;
class SoundDevice;

class SoundBufferImpl : public SoundBuffer {
public:
    int release() override;
    const char* getTypeName() override { return "SoundBuffer"; }
    int setPosition(float x, float y, float z) override;
    int setDirection(float x, float y, float z, float speed) override;
    int reset3D(float minDistance, float maxDistance, unsigned long insideAngle, unsigned long outsideAngle,
        long outsideVolume) override;
    int enable3D(int on) override;
    int setLeadTime(unsigned short milliseconds) override;
    int setUpdateInterval(unsigned short milliseconds) override;
    int releaseWhenDone() override;
    int isPlaying() override { return playing.load(); }
    int setVolume(long volume) override;
    int play(int loop) override;
    int stop() override;
    int getLastResult() override { return lastResult.load(); }

    // For the library and its tests.
    IDirectSoundBuffer* getBuffer(int copy) const { return buffers[copy]; }
    IDirectSound3DBuffer* get3DBuffer() const { return buffer3D.empty() ? nullptr : buffer3D[0]; }
    int getCopies() const { return copies; }
    int getCurrent() const { return current; }
    DWORD getBufferBytes() const { return bufferBytes; }
    unsigned getUpdateInterval() const { return updateInterval; }
    unsigned getLeadTime() const { return leadTime; }
    const WAVEFORMATEX& getFormat() const { return format; }
    // Makes this buffer the carrier of `segment`, which it owns from now on.
    void attachMusic(MusicSegment* segment) { music = segment; }

protected:
    // Makes buffers[0] on `device` (`flags` with volume control and the accurate play cursor
    // added), its `copies` - 1 duplicates and, for 3D, the 3D interfaces with the defaults. A
    // failure is kept in lastResult; buffers[0] then stays null.
    SoundBufferImpl(
        SoundDevice* device, DWORD bufferBytes, DWORD flags, const WAVEFORMATEX& format, int copies);
    // Stops, hands the borrowed stream back, deletes an owned filter, releases the platform objects.
    ~SoundBufferImpl() override;

    // A stream's start when `play` finds it idle (Part of the stream, not of clips); the
    // platform's result of its Play.
    virtual HRESULT startStream() { return DS_OK; }
    // A clip's start of its watcher thread when it releases itself.
    virtual void startWatcher() { }
    // Makes buffers[1 ...] as duplicates of buffers[0]; those that fail are left out, so that
    // `copies` counts only the buffers there are.
    void duplicateCopies(IDirectSound* directSound);
    // The real end: unregister and delete.
    int finishRelease();
    // Stops and rewinds every copy; the thread protocol of `stop`. Not virtual: stream threads
    // call it while the owner may be in its destructor.
    int stopPlayback();
    // Waits until a started stream thread has ended (it ends at its next look at `playing`).
    void waitForThreadEnd();

    std::vector<IDirectSoundBuffer*> buffers;
    // [0] is the buffer's 3D interface; the others belong to the copies, so that every copy
    // sounds where the buffer was placed.
    std::vector<IDirectSound3DBuffer*> buffer3D;
    int copies;
    int current = 0;
    std::atomic<HRESULT> lastResult{0};
    int use3D = 0;
    int isStream;
    std::atomic<int> playing{0};
    DWORD bufferBytes;
    unsigned updateInterval = 200;
    std::atomic<int> releaseWhenDoneFlag{0};
    unsigned leadTime = 30;
    HANDLE wakeEvent;
    std::atomic<int> threadDone{0};
    std::atomic<bool> threadStarted{false};
    std::atomic<HANDLE> thread{nullptr};
    ResourceStream* resourceStream = nullptr;
    std::istream* sourceStream = nullptr;
    InputFilter* filter = nullptr;
    int ownsFilter = 0;
    MusicSegment* music = nullptr;
    WAVEFORMATEX format;
};
