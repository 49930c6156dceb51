// The common implementation of clips and streams (SoundBufferImpl.h).
#include "sound/SoundBufferImpl.h"

#include "core/DXErrorName.h"
#include "core/Tracking.h"
#include "sound/MusicSegment.h"
#include "sound/SoundFormat.h"
#include "torvik/InputFilter.h"
#include "torvik/Report.h"
#include "torvik/ResourceStream.h"
#include "torvik/SoundDevice.h"

#include <cmath>
#include <string>

namespace {

// These are both the starting 3D settings of a new buffer and the values reset3D falls back to.
// Volumes are in hundredths of a decibel, so -5000 is 50 dB down outside the cone.
constexpr float defaultMinDistance = 15.0f;
constexpr float defaultMaxDistance = 5000.0f;
constexpr DWORD defaultInsideAngle = 60;
constexpr DWORD defaultOutsideAngle = 360;
constexpr LONG defaultOutsideVolume = -5000;

// How long `stop` waits for a stream's thread.
constexpr DWORD threadWaitMs = 100;

// The settings are deferred: DirectSound holds them until the listener's deferred settings are
// committed, instead of recalculating the 3D mix after each of the four calls.
void apply3DSettings(IDirectSound3DBuffer* buffer, float minDistance, float maxDistance, DWORD inside,
    DWORD outside, LONG outsideVolume)
{
    buffer->SetMinDistance(minDistance, DS3D_DEFERRED);
    buffer->SetMaxDistance(maxDistance, DS3D_DEFERRED);
    buffer->SetConeAngles(inside, outside, DS3D_DEFERRED);
    buffer->SetConeOutsideVolume(outsideVolume, DS3D_DEFERRED);
}

}  // namespace

// Makes the first platform buffer and derives the other copies from it, so copies must be at least
// 1. A buffer created without DSBCAPS_STATIC counts as a stream. If creation fails, buffers[0]
// stays null and lastResult keeps the reason, which play and setVolume then return.
SoundBufferImpl::SoundBufferImpl(
    SoundDevice* device, DWORD bufferBytes, DWORD flags, const WAVEFORMATEX& format, int copies)
    : buffers(copies, nullptr)
    , copies(copies)
    , isStream((flags & DSBCAPS_STATIC) ? 0 : 1)
    , bufferBytes(bufferBytes)
    , wakeEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr))
    , format(format)
{
    IDirectSound* directSound = device->getDirectSound();
    DSBUFFERDESC desc{};
    desc.dwSize = DSBUFFERDESC_SIZE;
    // Volume control has to be requested at creation, or SetVolume on the finished buffer would
    // fail.
    desc.dwFlags = flags | DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
    desc.dwBufferBytes = bufferBytes;
    desc.lpwfxFormat = &this->format;
    lastResult = directSound->CreateSoundBuffer(&desc, &buffers[0], nullptr);
    if (FAILED(lastResult.load())) {
        buffers[0] = nullptr;
        return;
    }
    ReportInfo("Created Sound Buffer.", 1);

    duplicateCopies(directSound);

    // Without 3D control buffer3D stays empty, and the 3D setters below loop over nothing and
    // return 0.
    if (!(flags & DSBCAPS_CTRL3D))
        return;
    IDirectSound3DBuffer* first = nullptr;
    lastResult = buffers[0]->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&first));
    if (FAILED(lastResult.load()))
        return;
    buffer3D.assign(copies, nullptr);
    buffer3D[0] = first;
    for (int i = 1; i < copies; ++i)
        if (buffers[i])
            buffers[i]->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&buffer3D[i]));
    for (IDirectSound3DBuffer* b : buffer3D)
        if (b)
            apply3DSettings(b, defaultMinDistance, defaultMaxDistance, defaultInsideAngle,
                defaultOutsideAngle, defaultOutsideVolume);
    enable3D(1);
}

void SoundBufferImpl::duplicateCopies(IDirectSound* directSound)
{
    // A clip plays only the copies it has: one that could not be made is left out rather than
    // kept as a gap that `play` would come to.
    int made = 1;
    // Successful copies are packed together: of 4 copies with the one at index 2 failing, the one
    // made at index 3 lands in slot 2, and made ends at 3.
    for (int i = 1; i < copies; ++i) {
        IDirectSoundBuffer* copy = nullptr;
        HRESULT result = directSound->DuplicateSoundBuffer(buffers[0], &copy);
        if (FAILED(result) || !copy) {
            ReportWarning(result, "Failed to duplicate Sound Buffer.", 1);
            ReportWarning(result, getDXErrorName(result), 1);
            continue;
        }
        buffers[made++] = copy;
    }
    if (made < copies) {
        ReportWarning(0,
            ("The clip plays " + std::to_string(made) + " of its " + std::to_string(copies) + " copies.")
                .c_str(),
            2);
        copies = made;
        buffers.resize(static_cast<size_t>(made));
    }
}

// The order matters. Playback stops and the thread ends before the source stream, filter and event
// go, because a stream's thread may still be using them. Unlike the wait in stopPlayback,
// waitForThreadEnd has no time limit.
SoundBufferImpl::~SoundBufferImpl()
{
    stopPlayback();
    waitForThreadEnd();
    if (HANDLE held = thread.exchange(nullptr))
        CloseHandle(held);
    if (resourceStream && sourceStream)
        resourceStream->close(sourceStream);
    if (ownsFilter)
        delete filter;
    CloseHandle(wakeEvent);
    // The music's port renders into one of the buffers, so it is deleted before they are released.
    delete music;
    for (IDirectSound3DBuffer* b : buffer3D)
        if (b)
            b->Release();
    for (IDirectSoundBuffer* b : buffers)
        if (b)
            b->Release();
}

int SoundBufferImpl::release() { return finishRelease(); }

int SoundBufferImpl::finishRelease()
{
    // The object deletes itself when unregisterInterface returns 0, so no member may be touched
    // after this.
    if (unregisterInterface(this) == 0)
        delete this;
    return 0;
}

// Every copy is moved, so that whichever one play reaches next sounds from the right place; the
// first copy's result stands for all.
int SoundBufferImpl::setPosition(float x, float y, float z)
{
    HRESULT result = 0;
    for (size_t i = 0; i < buffer3D.size(); ++i)
        if (buffer3D[i]) {
            HRESULT r = buffer3D[i]->SetPosition(x, y, z, DS3D_DEFERRED);
            if (i == 0)
                result = r;
        }
    return result;
}

int SoundBufferImpl::setDirection(float x, float y, float z, float speed)
{
    HRESULT result = 0;
    for (size_t i = 0; i < buffer3D.size(); ++i) {
        if (!buffer3D[i])
            continue;
        HRESULT r = buffer3D[i]->SetConeOrientation(x, y, z, DS3D_DEFERRED);
        // The velocity points against the given direction: (0, 0, 1) at speed 5 gives (0, 0, -5).
        if (SUCCEEDED(r))
            r = buffer3D[i]->SetVelocity(-x * speed, -y * speed, -z * speed, DS3D_DEFERRED);
        if (i == 0)
            result = r;
    }
    return result;
}

int SoundBufferImpl::reset3D(float minDistance, float maxDistance, unsigned long insideAngle,
    unsigned long outsideAngle, long outsideVolume)
{
    // Each value out of the platform's range falls back to its default.
    float minimum = std::isfinite(minDistance) && minDistance > 0 ? minDistance : defaultMinDistance;
    // The maximum never ends up below the minimum: a minimum of 6000 with a maximum of 100 gives
    // 6000 for both, since the default of 5000 would be too small.
    float maximum = std::isfinite(maxDistance) && maxDistance >= minimum
        ? maxDistance
        : std::max(defaultMaxDistance, minimum);
    DWORD inside = insideAngle <= DS3D_MAXCONEANGLE ? static_cast<DWORD>(insideAngle) : defaultInsideAngle;
    // An outside angle narrower than the inside one is refused: 90 inside with 45 outside becomes
    // 90 and 360.
    DWORD outside = outsideAngle <= DS3D_MAXCONEANGLE && outsideAngle >= inside
        ? static_cast<DWORD>(outsideAngle)
        : defaultOutsideAngle;
    LONG volume = outsideVolume >= DSBVOLUME_MIN && outsideVolume <= DSBVOLUME_MAX
        ? static_cast<LONG>(outsideVolume)
        : defaultOutsideVolume;
    for (IDirectSound3DBuffer* b : buffer3D)
        if (b)
            apply3DSettings(b, minimum, maximum, inside, outside, volume);
    return 0;
}

int SoundBufferImpl::enable3D(int on)
{
    use3D = on;
    HRESULT result = 0;
    for (size_t i = 0; i < buffer3D.size(); ++i)
        if (buffer3D[i]) {
            // The mode change is immediate, unlike the position and cone settings, which are
            // deferred.
            HRESULT r = buffer3D[i]->SetMode(on ? DS3DMODE_NORMAL : DS3DMODE_DISABLE, DS3D_IMMEDIATE);
            if (i == 0)
                result = r;
        }
    return result;
}

int SoundBufferImpl::setLeadTime(unsigned short milliseconds)
{
    if (isStream)
        leadTime = milliseconds;
    return 0;
}

// Keeps the interval at 5 ms or more and then caps it at a quarter of the buffer's playing time,
// so that a stream gets several updates per pass through its buffer. Clips ignore the call and
// still return 0.
int SoundBufferImpl::setUpdateInterval(unsigned short milliseconds)
{
    if (!isStream)
        return 0;
    // bytes * 250 / bytes per second is a quarter of the playing time in milliseconds. With 88200
    // bytes at 88200 a second that is 250, so a request of 400 gives 250 and a request of 2 gives
    // 5. The product is 64-bit because it passes 32 bits for buffers above about 17 MB.
    unsigned interval = std::max<unsigned>(milliseconds, 5);
    uint64_t quarter
        = format.nAvgBytesPerSec ? static_cast<uint64_t>(bufferBytes) * 250 / format.nAvgBytesPerSec : 5;
    updateInterval = static_cast<unsigned>(std::min<uint64_t>(interval, quarter));
    return 0;
}

int SoundBufferImpl::releaseWhenDone()
{
    // For a clip, play reads this flag as it begins, so it must be set before the play it is meant
    // for.
    releaseWhenDoneFlag = 1;
    return 0;
}

int SoundBufferImpl::setVolume(long volume)
{
    // Every copy gets the volume, so that rotating through them keeps it.
    HRESULT result = buffers[0] ? 0 : lastResult.load();
    for (int i = 0; i < copies; ++i)
        if (buffers[i]) {
            HRESULT r = buffers[i]->SetVolume(platformVolume(volume));
            if (i == 0)
                result = r;
        }
    return result;
}

// A stream that is already playing is left alone. A clip with one copy is stopped and rewound so
// that it starts over, while a clip with several moves on to the next copy and lets the earlier
// ones sound on.
int SoundBufferImpl::play(int loop)
{
    bool once = releaseWhenDoneFlag.load() != 0;
    // A clip to be released when done never loops, since a looping one would have no end for the
    // watcher to find.
    int effectiveLoop = isStream ? 1 : (once ? 0 : loop);
    if (!buffers[current])
        return lastResult;
    if (playing.load()) {
        if (isStream)
            return 0;
        if (copies == 1)
            stop();
    }
    // The previous thread must be gone before startStream runs, or two could work on the same
    // buffer.
    if (isStream)
        waitForThreadEnd();
    playing = 1;
    if (isStream)
        return startStream();
    // The index advances before playing: with 3 copies, a new clip plays copies 1, 2, 0 and so on.
    // With one copy it stays 0.
    current = (current + 1) % copies;
    HRESULT result = buffers[current]->Play(0, 0, effectiveLoop ? DSBPLAY_LOOPING : 0);
    // The watcher starts after the Play, so that it never sees the clip before it sounds; from
    // then on it may end the clip at any moment, so nothing here touches it any more.
    if (once) {
        ReportInfo("Creating thread for Clip.", 3);
        startWatcher();
    }
    return result;
}

int SoundBufferImpl::stop() { return stopPlayback(); }

int SoundBufferImpl::stopPlayback()
{
    ReportInfo("Attempting to stop play.", 4);
    // The early return is only for a single copy; with several, all are stopped whatever the flag
    // says.
    if (!playing.load() && copies == 1)
        return 0;
    ReportInfo("Buffer is playing....", 4);
    // Whether the thread was still at work when it was told to stop: once woken it may end
    // before the handshake below looks.
    bool threadWasRunning = threadDone.load() == 0;
    // Cleared before the event is set below, so that a thread woken by it already finds playback
    // ended.
    playing = 0;
    for (IDirectSoundBuffer* b : buffers) {
        if (!b)
            continue;
        lastResult = b->Stop();
        // Stop leaves the play position where it was; rewinding makes the next Play begin at the
        // start.
        lastResult = b->SetCurrentPosition(0);
    }
    if (music)
        music->stop();
    else
        SetEvent(wakeEvent);

    // Whoever takes the handle (the caller, or a stream thread stopping itself) waits and closes it.
    HANDLE held = thread.exchange(nullptr);
    if (held) {
        ReportInfo("Thread Handle still open.", 4);
        if (threadWasRunning) {
            ReportInfo("Thread not done.  Closing.", 4);
            // After a timeout the handle is closed all the same. That does not end the thread,
            // which is why waitForThreadEnd watches threadDone and not the handle.
            DWORD waited = WaitForSingleObject(held, threadWaitMs);
            if (waited == WAIT_OBJECT_0 || threadDone.load() == 1)
                ReportInfo("Thread ended gracefully.", 3);
            else
                ReportInfo("Timed out waiting for streaming thread.", 3);
        }
        ReportInfo("Closing thread's handle.", 3);
        CloseHandle(held);
    }
    return lastResult;
}

// Polls the flag because stopPlayback may already have closed the handle. It returns at once if no
// thread was ever started, and otherwise waits as long as the thread takes.
void SoundBufferImpl::waitForThreadEnd()
{
    if (!threadStarted.load())
        return;
    while (threadDone.load() == 0)
        Sleep(1);
}
