// Streams (SoundStream.h): the start, the refill thread with its wrap-around arithmetic and its
// end, a music carrier's start and its music thread, and the two newSoundStream factories and
// streamWaveFile.
#include "sound/SoundStream.h"

#include "core/DXErrorName.h"
#include "core/ReportReason.h"
#include "core/Tracking.h"
#include "resource/DefaultStream.h"
#include "sound/CurrentDevice.h"
#include "sound/MusicSegment.h"
#include "sound/SoundFormat.h"
#include "sound/WaveHeader.h"
#include "torvik/InputFilter.h"
#include "torvik/Report.h"
#include "torvik/ResourceStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <new>
#include <string>

namespace {

// The unset write position: anything above the buffer's size.
constexpr DWORD unsetPosition = 0x7FFFFFFF;

}  // namespace

// One copy only, since the refill thread and its write position serve buffers[0] alone. The ring
// size is worked out before the base exists, so `format` must already be playable.
SoundStream::SoundStream(SoundDevice* device, const WAVEFORMATEX& format, int userFlags)
    : SoundBufferImpl(device,
        streamBufferBytes(format.nSamplesPerSec, format.wBitsPerSample, format.nChannels),
        streamBufferFlags(userFlags), format, 1)
{
}

SoundStream::~SoundStream()
{
    // The thread works on this object: it must be gone before any part of it is.
    stopPlayback();
    // Stopping only asks the thread to end. Until this wait returns it may still be reading the
    // source or writing to the buffer, which the base destructor gives up next.
    waitForThreadEnd();
}

void SoundStream::setSource(ResourceStream* archive, std::istream* in)
{
    resourceStream = archive;
    sourceStream = in;
}

// readSource asks a filter before the input stream, so a filter set here wins. Unless `owned`, it
// stays the caller's and must outlive the stream's use of it.
void SoundStream::setSource(InputFilter* source, bool owned)
{
    filter = source;
    ownsFilter = owned ? 1 : 0;
}

// The refill thread leaves its loop at once unless `playing` is already 1, so that must be set
// before this call. A failed lock is only kept in lastResult; the answer is the result of Play.
HRESULT SoundStream::startStream()
{
    if (music)
        return startMusic();
    IDirectSoundBuffer* buffer = buffers[0];
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    lastResult = buffer->Lock(0, bufferBytes, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER);
    if (SUCCEEDED(lastResult.load())) {
        // Whatever an earlier run left in the ring would otherwise sound during the lead before
        // the first refill.
        std::memset(part1, silence(), bytes1);
        if (part2)
            std::memset(part2, silence(), bytes2);
        lastResult = buffer->Unlock(part1, bytes1, part2, bytes2);
    }

    ReportInfo("Creating streaming thread.", 3);
    runInterval = updateInterval;
    runLead = leadTime;
    // Reset before the thread exists: a source that ends at once could otherwise set threadDone
    // first and have it wiped here.
    threadDone = 0;
    threadStarted = true;
    HANDLE handle = CreateThread(nullptr, 0, &SoundStream::threadMain, this, 0, nullptr);
    if (handle) {
        SetThreadPriority(handle, THREAD_PRIORITY_ABOVE_NORMAL);
        thread = handle;
    } else {
        // With no thread to report its end, the flag is set here so that nobody waits for one.
        threadDone = 1;
    }
    // Gives up the time slice, so that the new thread has a chance to make its first refill before
    // the ring sounds.
    Sleep(0);
    return buffer->Play(0, 0, DSBPLAY_LOOPING);
}

DWORD SoundStream::threadMain(LPVOID stream)
{
    static_cast<SoundStream*>(stream)->run();
    return 0;
}

int SoundStream::silence() const
{
    // 8-bit samples are unsigned: their silence is the middle of the range.
    return format.wBitsPerSample == 8 ? 0x80 : 0;
}

// Brings a position into 0 to bufferBytes - 1. In C++ the remainder keeps the dividend's sign,
// hence the added size: in a ring of 176400 bytes, -4 becomes 176396.
DWORD SoundStream::reduce(int64_t position) const
{
    int64_t size = bufferBytes;
    position %= size;
    if (position < 0)
        position += size;
    return static_cast<DWORD>(position);
}

DWORD SoundStream::readSource(void* part, DWORD bytes)
{
    if (filter) {
        int got = filter->read(static_cast<char*>(part), static_cast<int>(bytes));
        // A negative answer counts as 0, which `run` takes as the end of the source, and one that
        // is too large cannot push the write position past the locked part.
        return static_cast<DWORD>(std::clamp(got, 0, static_cast<int>(bytes)));
    }
    if (sourceStream) {
        // With 1000 bytes left and 35280 wanted, 1000 are read and the next call returns 0, so
        // nothing behind the limit is played.
        bytes = static_cast<DWORD>(std::min<uint64_t>(bytes, sourceLeft));
        if (bytes == 0)
            return 0;
        sourceStream->read(static_cast<char*>(part), static_cast<std::streamsize>(bytes));
        auto got = static_cast<DWORD>(sourceStream->gcount());
        sourceLeft -= got;
        return got;
    }
    return 0;
}

void SoundStream::resume()
{
    if (playing.load() != 1)
        return;
    buffers[0]->Play(0, 0, DSBPLAY_LOOPING);
    // A stop that came between the look and the Play is kept.
    if (playing.load() != 1)
        buffers[0]->Stop();
}

void SoundStream::drain(DWORD writePos)
{
    IDirectSoundBuffer* buffer = buffers[0];
    const int64_t size = bufferBytes;
    while (playing.load() == 1) {
        DWORD playCursor = 0;
        DWORD writeCursor = 0;
        if (FAILED(buffer->GetCurrentPosition(&playCursor, &writeCursor)))
            break;
        int64_t d = static_cast<int64_t>(writePos) - playCursor;
        // A strongly negative distance means that the end lies beyond the wrap. In a ring of
        // 176400 bytes, an end at 4000 with the cursor at 170000 gives -166000, corrected to 10400
        // still to play; -400 means that the cursor has just passed the end.
        if (d < -(size / 2))
            d += size;
        if (d <= 0)
            break;
        // A lost buffer stands still: its cursor will never get there.
        DWORD status = 0;
        if (FAILED(buffer->GetStatus(&status)) || (status & DSBSTATUS_BUFFERLOST))
            break;
        Sleep(1);
    }
}

// Each pass fills the ring up to `chunk` plus `lead` bytes past the write cursor, then waits one
// interval, so that about a lead is left on waking. At 44100 Hz 16-bit stereo with 200 and 30 ms,
// chunk is 35280 and lead 5292: of the 40572 bytes ahead, the wait uses up 35280.
void SoundStream::run()
{
    IDirectSoundBuffer* buffer = buffers[0];
    const DWORD perSecond = format.nAvgBytesPerSec;
    // Multiplied in 64 bits, because 65535 ms times 176400 bytes per second is above 11 billion.
    const DWORD chunk = static_cast<DWORD>(static_cast<uint64_t>(runInterval) * perSecond / 1000);
    const DWORD lead = static_cast<DWORD>(static_cast<uint64_t>(runLead) * perSecond / 1000);
    const DWORD interval = runInterval;
    // Clearing the low bits rounds down to whole blocks because playable formats have blocks of 1,
    // 2 or 4 bytes; for 4 the mask is fffffffc.
    const DWORD alignMask = ~static_cast<DWORD>(format.nBlockAlign - 1);
    char text[96];
    std::snprintf(text, sizeof text, "Block=%u  Mask=%x", static_cast<unsigned>(format.nBlockAlign),
        static_cast<unsigned>(alignMask));
    ReportInfo(text, 4);

    DWORD writePos = unsetPosition;
    while (playing.load() == 1) {
        DWORD playCursor = 0;
        DWORD writeCursor = 0;
        // Without cursors (the device is gone) there is nothing to keep ahead of.
        if (HRESULT result = buffer->GetCurrentPosition(&playCursor, &writeCursor); FAILED(result)) {
            ReportError(result, "Could not read the stream's position");
            break;
        }
        // Started on a whole block: a lead of an odd number of half-blocks would swap the
        // channels of every frame written from there on.
        if (writePos > bufferBytes)
            writePos = reduce(static_cast<int64_t>(writeCursor) + lead) & alignMask;
        DWORD target = reduce(static_cast<int64_t>(writeCursor) + chunk + lead);
        // The gap may cross the wrap: from 170000 to a target of 5200 in a ring of 176400 bytes it
        // is 11600.
        DWORD n = reduce(static_cast<int64_t>(target) - writePos) & alignMask;

        if (n > 0) {
            void* part1 = nullptr;
            void* part2 = nullptr;
            DWORD bytes1 = 0;
            DWORD bytes2 = 0;
            HRESULT result = buffer->Lock(writePos, n, &part1, &bytes1, &part2, &bytes2, 0);
            bool restored = false;
            if (result == DSERR_BUFFERLOST) {
                // The result of Restore is not looked at: if the buffer is still lost, the second
                // Lock fails too and the loop ends below.
                buffer->Restore();
                restored = true;
                // A restored buffer is silent and stopped where it was lost: the sound starts
                // afresh a lead after its cursor, as at the start.
                buffer->GetCurrentPosition(&playCursor, &writeCursor);
                writePos = reduce(static_cast<int64_t>(writeCursor) + lead) & alignMask;
                target = reduce(static_cast<int64_t>(writeCursor) + chunk + lead);
                n = reduce(static_cast<int64_t>(target) - writePos) & alignMask;
                result = buffer->Lock(writePos, n, &part1, &bytes1, &part2, &bytes2, 0);
            }
            if (FAILED(result)) {
                std::string where = "Pos=" + std::to_string(writePos) + "  Size=" + std::to_string(n)
                    + "   BufferSize=" + std::to_string(bufferBytes);
                ReportError(result, "Could not lock buffer");
                ReportError(result, getDXErrorName(result));
                ReportError(result, where.c_str());
                break;
            }

            // The second part is read only after the first came full, so the sound stays in one piece.
            DWORD produced = readSource(part1, bytes1);
            if (produced == bytes1 && part2 && bytes2 > 0)
                produced += readSource(part2, bytes2);
            // A short read is padded with silence to the end of the locked range, so that no old
            // sound follows it. The write position moves on by `produced` alone, so the next pass
            // writes over the padding.
            if (produced < bytes1) {
                std::memset(static_cast<char*>(part1) + produced, silence(), bytes1 - produced);
                if (part2)
                    std::memset(part2, silence(), bytes2);
            } else if (produced < n) {
                std::memset(static_cast<char*>(part2) + (produced - bytes1), silence(), n - produced);
            }

            result = buffer->Unlock(part1, bytes1, part2, bytes2);
            if (FAILED(result)) {
                ReportError(result, "Could not Unlock buffer");
                break;
            }
            writePos = reduce(static_cast<int64_t>(writePos) + produced);
            // Played again only now, when the new data is unlocked and lies ahead of the cursor.
            if (restored)
                resume();

            // Only an empty read is the end, not a short one. The padding just written gives
            // silence behind the last sound while `drain` waits.
            if (produced == 0) {
                std::snprintf(text, sizeof text, "Reached the end of the stream. (%u/%u)", 0u,
                    static_cast<unsigned>(n));
                ReportInfo(text, 3);
                drain(writePos);
                if (playing.load() == 1)
                    stopPlayback();
                break;
            }
        }
        // A signal cuts the wait short, so a stop that sets the event need not wait out the
        // interval.
        WaitForSingleObject(wakeEvent, interval);
    }
    // Nothing of the object may be touched after this, since a waiter may take it as leave to
    // destroy the stream.
    threadDone = 1;
}

// The thread comes first, so that it can already be waiting on the event handed to the segment.
// The segment's result goes to lastResult, while the answer is that of Play.
HRESULT SoundStream::startMusic()
{
    ReportInfo("Creating thread for music.", 3);
    threadDone = 0;
    threadStarted = true;
    HANDLE handle = CreateThread(nullptr, 0, &SoundStream::musicThreadMain, this, 0, nullptr);
    if (handle) {
        SetThreadPriority(handle, THREAD_PRIORITY_ABOVE_NORMAL);
        thread = handle;
    } else {
        threadDone = 1;
    }
    lastResult = music->start(wakeEvent);
    return buffers[0]->Play(0, 0, DSBPLAY_LOOPING);
}

DWORD SoundStream::musicThreadMain(LPVOID stream)
{
    static_cast<SoundStream*>(stream)->runMusic();
    return 0;
}

// Waits in slices of 50 ms, so that a stop is noticed even without a signal. The notification
// queue is read only after a signal, not after a timeout.
void SoundStream::runMusic()
{
    IDirectMusicPerformance* performance = music->getPerformance();
    char text[64];
    for (;;) {
        DWORD waited = WaitForSingleObject(wakeEvent, 50);
        if (!playing.load()) {
            ReportInfo("Music ends manually.", 4);
            break;
        }
        if (waited == WAIT_TIMEOUT)
            continue;
        bool ended = false;
        DMUS_NOTIFICATION_PMSG* message = nullptr;
        // One signal can stand for several messages, so the queue is emptied before the next wait,
        // even once the end has been seen.
        while (performance && performance->GetNotificationPMsg(&message) == S_OK) {
            std::snprintf(text, sizeof text, "Music Notification: %u",
                static_cast<unsigned>(message->dwNotificationOption));
            ReportInfo(text, 1);
            if (message->dwNotificationOption == DMUS_NOTIFICATION_SEGEND) {
                stopPlayback();
                ended = true;
            }
            // A fetched message belongs to the receiver and has to be given back to the
            // performance.
            performance->FreePMsg(message);
        }
        if (ended)
            break;
    }
    ReportInfo("Music Ended.", 3);
    threadDone = 1;
}

namespace {

// Null means no device, an unplayable format or no memory. A platform buffer that could not be
// made still yields a stream, with the failure in getLastResult.
SoundStream* makeStream(int rate, int bits, int channels, int flags)
{
    SoundDevice* device = currentSoundDevice();
    if (!device || !isPlayableFormat(rate, bits, channels))
        return nullptr;
    return new (std::nothrow) SoundStream(device, pcmFormat(rate, bits, channels), flags);
}

}  // namespace

SoundBuffer* newSoundStream(
    ResourceStream* archive, std::istream* in, int rate, int bits, int channels, int flags)
{
    SoundStream* stream = makeStream(rate, bits, channels, flags);
    if (!stream)
        return nullptr;
    // From here on the stream holds `in` together with the archive it goes back to; after a null
    // return `in` is still the caller's to close.
    stream->setSource(archive ? archive : defaultResourceStream(), in);
    registerInterface(stream);
    return stream;
}

SoundBuffer* newSoundStream(InputFilter* filter, int rate, int bits, int channels, int flags)
{
    SoundStream* stream = makeStream(rate, bits, channels, flags);
    if (!stream)
        return nullptr;
    stream->setSource(filter, false);
    registerInterface(stream);
    return stream;
}

SoundBuffer* streamWaveFile(ResourceStream* archive, const char* name, int flags)
{
    std::string subject = namedSubject("streamWaveFile", name);
    if (!archive)
        archive = defaultResourceStream();
    if (!archive || !name || !currentSoundDevice()) {
        reportReason(subject,
            !archive    ? "there is no resource stream"
                : !name ? "no name was given"
                        : "there is no sound device");
        return nullptr;
    }
    std::istream* member = archive->open(name);
    if (!member) {
        reportReason(subject, "the resource stream has nothing of that name");
        return nullptr;
    }
    WaveHeader header;
    std::string why;
    if (!readWaveHeader(*member, header, why)) {
        reportReason(subject, why);
        // Until a stream has taken the member over, each failing way out has to close it here.
        archive->close(member);
        return nullptr;
    }
    if (!isPlayableFormat(header.rate, header.bits, header.channels)) {
        reportReason(subject, unplayableReason(header.rate, header.bits, header.channels));
        archive->close(member);
        return nullptr;
    }
    // The cast holds because this factory makes nothing but a SoundStream. No thread runs before
    // the first play, so the limit can still be set below without a lock.
    auto* stream = static_cast<SoundStream*>(
        newSoundStream(archive, member, header.rate, header.bits, header.channels, flags & ~1));
    if (!stream) {
        reportReason(subject, "the stream could not be made");
        archive->close(member);
        return nullptr;
    }
    // The sound ends with the data chunk, so that chunks after it are not played; a size that
    // its writer left open plays to the end of the member.
    if (!header.dataSizeOpen())
        stream->limitSource(header.soundBytes());
    return stream;
}
