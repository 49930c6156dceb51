// Secondary buffers (SecondaryBuffer.h): memory, cursors, play state, volume and 3D settings,
// each change made under the mixer's lock so that the device's thread sees it whole.
#include "dsound/SecondaryBuffer.h"

#include "dsound/BufferRules.h"
#include "dsound/Feed.h"
#include "host/Fault.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace platform::dsound {

// Implements secondary buffers, each one a Voice in the mixer's list on top of a Memory block that
// duplicates share. Memory holds the sound twice: as PCM bytes, which the caller writes between
// Lock and Unlock, and as floats, which refresh derives from them. create checks the description,
// fills in the voice and only then registers it; from that point the device's thread may read it,
// so state changes need the mixer's lock. The 3D setters check their values and hand a small
// change to change3D, along with the pending and the applied settings.
Memory::Memory(DWORD size, int bits)
    : words(new (std::nothrow) int16_t[(static_cast<size_t>(size) + 1) / 2]())
    , samples(new (std::nothrow) float[static_cast<size_t>(size) / (bits / 8) + 1]())
    , size(size)
    , bits(bits)
{
}

// Brings the float copy up to date for a byte range, clipped to the buffer's end. Both sample
// sizes end up on the 16-bit scale, so voices of either kind mix at comparable levels.
void Memory::refresh(DWORD offset, DWORD count)
{
    if (bits == 16) {
        const int16_t* from = words.get();
        // The range is widened to whole samples: offset 3 and count 2 touch bytes 3 and 4, which
        // gives samples 1 and 2. An odd last byte of the buffer forms no sample.
        for (DWORD i = offset / 2, end = std::min<DWORD>((offset + count + 1) / 2, size / 2); i < end; ++i)
            samples[i] = static_cast<float>(from[i]);
    } else {
        const uint8_t* from = bytes();
        for (DWORD i = offset, end = std::min<DWORD>(offset + count, size); i < end; ++i)
            samples[i] = static_cast<float>(static_cast<int>(from[i]) - 128) * 256.0f;
    }
}

void Memory::clear()
{
    // Silence is the midpoint 0x80 in 8-bit sound and zero in 16-bit sound; the refresh then makes
    // the floats agree.
    std::memset(bytes(), bits == 8 ? 0x80 : 0, size);
    refresh(0, size);
}

HRESULT SecondaryBuffer::create(const std::shared_ptr<Mixer>& mixer, const std::shared_ptr<Owner>& owner,
    const DSBUFFERDESC& desc, SecondaryBuffer** buffer)
{
    const WAVEFORMATEX* format = desc.lpwfxFormat;
    if (!format)
        return DSERR_INVALIDPARAM;
    if (!mixablePcm(*format))
        return DSERR_BADFORMAT;
    // The test against nBlockAlign guarantees at least one whole frame. GetCurrentPosition takes a
    // remainder by voice.frames and SetCurrentPosition uses voice.frames - 1, so zero frames would
    // break both.
    if (desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX
        || desc.dwBufferBytes < format->nBlockAlign)
        return DSERR_INVALIDPARAM;
    if ((desc.dwFlags & DSBCAPS_LOCHARDWARE) && (desc.dwFlags & DSBCAPS_LOCSOFTWARE))
        return DSERR_INVALIDPARAM;
    // Everything is mixed in software; a buffer that insists on hardware cannot be had.
    if (desc.dwFlags & DSBCAPS_LOCHARDWARE)
        return DSERR_CONTROLUNAVAIL;

    auto memory = std::make_shared<Memory>(desc.dwBufferBytes, format->wBitsPerSample);
    // Memory allocates with nothrow, so a failure has to be asked for here, before clear writes
    // through the pointers.
    if (!memory->ok())
        return DSERR_OUTOFMEMORY;
    memory->clear();
    auto* made = new (std::nothrow) SecondaryBuffer(mixer, desc.dwFlags);
    if (!made)
        return DSERR_OUTOFMEMORY;
    Voice& voice = made->voice;
    voice.memory = std::move(memory);
    voice.owner = owner;
    voice.rate = static_cast<int>(format->nSamplesPerSec);
    voice.bits = format->wBitsPerSample;
    voice.channels = format->nChannels;
    voice.blockAlign = format->nBlockAlign;
    // Rounds down, so a trailing partial frame is not counted: 1003 bytes with 4-byte frames make
    // 250 frames.
    voice.frames = desc.dwBufferBytes / format->nBlockAlign;
    voice.has3D = (desc.dwFlags & DSBCAPS_CTRL3D) != 0;
    voice.muteAtMax = (desc.dwFlags & DSBCAPS_MUTE3DATMAXDISTANCE) != 0;
    {
        std::lock_guard<std::mutex> guard(mixer->lock);
        // The voice is complete by now; the device's thread can walk over it as soon as the lock
        // is released.
        mixer->addVoice(&made->voice);
        mixer->markPlacementsStale();
    }
    *buffer = made;
    return DS_OK;
}

SecondaryBuffer::SecondaryBuffer(std::shared_ptr<Mixer> mixer, DWORD flags)
    : mixer(std::move(mixer))
    , flags(flags)
{
}

SecondaryBuffer::~SecondaryBuffer()
{
    // Once the voice is off the list under the lock, no mixing pass can reach it, and the members
    // can be destroyed. The mixer member outlives the guard, so the mutex is still there to be
    // released.
    std::lock_guard<std::mutex> guard(mixer->lock);
    mixer->removeVoice(&voice);
}

// Makes a buffer with the same settings that shares this one's memory and owner but has its own
// play state. Returns null when allocation fails.
SecondaryBuffer* SecondaryBuffer::duplicate()
{
    auto* copy = new (std::nothrow) SecondaryBuffer(mixer, flags);
    if (!copy)
        return nullptr;
    // Held across the copy, since the device's thread moves the source voice's position while it
    // mixes.
    std::lock_guard<std::mutex> guard(mixer->lock);
    copy->voice = voice;
    copy->voice.playing = false;
    copy->voice.looping = false;
    copy->voice.position = 0;
    // A feed is attached to one buffer through setFeed and is not inherited.
    copy->voice.feed = nullptr;
    mixer->addVoice(&copy->voice);
    mixer->markPlacementsStale();
    return copy;
}

std::span<const SecondaryBuffer::Interface> SecondaryBuffer::interfaces()
{
    static const Interface table[] = {
        answer<IDirectSoundBuffer>(IID_IDirectSoundBuffer),
        {&IID_IDirectSound3DBuffer,
            [](SecondaryBuffer& b) -> void* {
                return b.flags & DSBCAPS_CTRL3D ? static_cast<IDirectSound3DBuffer*>(&b) : nullptr;
            }},
    };
    return table;
}

HRESULT SecondaryBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor)
{
    std::lock_guard<std::mutex> guard(mixer->lock);
    if (voice.owner->released)
        return DSERR_NODRIVER;
    // The position is 32.32 fixed point; the upper half is the whole frame.
    DWORD frame = static_cast<DWORD>(voice.position >> 32);
    DWORD write = frame;
    if (voice.playing) {
        uint64_t outRate = static_cast<uint64_t>(mixer->outputRate());
        // Converts output frames to the voice's own rate, rounding up so that the write cursor
        // never falls short. With 480 frames ahead at 48000 Hz, a 22050 Hz voice needs 220.5
        // frames, so 221.
        uint64_t ahead
            = (mixer->writeAheadFrames() * static_cast<uint64_t>(voice.rate) + outRate - 1) / outRate;
        // Wraps at the buffer's end: frame 900 of 1000 plus 221 gives 121. A stopped voice reports
        // the same place for both cursors.
        write = static_cast<DWORD>((frame + ahead) % voice.frames);
    }
    if (playCursor)
        *playCursor = frame * voice.blockAlign;
    if (writeCursor)
        *writeCursor = write * voice.blockAlign;
    return DS_OK;
}

HRESULT SecondaryBuffer::GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written)
{
    return describeFormat(voice.rate, voice.bits, voice.channels, format, size, written);
}

HRESULT SecondaryBuffer::GetVolume(LONG* volume)
{
    if (!(flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (!volume)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mixer->lock);
    *volume = voice.volume;
    return DS_OK;
}

HRESULT SecondaryBuffer::GetStatus(DWORD* status)
{
    if (!status)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mixer->lock);
    *status = 0;
    if (voice.owner->released)
        return DSERR_NODRIVER;
    if (voice.playing)
        *status |= DSBSTATUS_PLAYING | (voice.looping ? DSBSTATUS_LOOPING : 0);
    if (voice.memory->lost)
        *status |= DSBSTATUS_BUFFERLOST;
    return DS_OK;
}

// Hands out pointers straight into the shared memory. The mixer's lock covers only the checks, so
// mixing goes on while the caller writes, and the floats follow at Unlock.
HRESULT SecondaryBuffer::Lock(
    DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2, DWORD lockFlags)
{
    if (HRESULT injected = fault::take("IDirectSoundBuffer::Lock"))
        return injected;
    if (!part1 || !bytes1)
        return DSERR_INVALIDPARAM;
    DWORD writeCursor = 0;
    // Has to come before the guard below: GetCurrentPosition takes the same mutex, which is not
    // recursive. Its result can be ignored because a released owner is tested again under the
    // lock.
    if (lockFlags & DSBLOCK_FROMWRITECURSOR)
        GetCurrentPosition(nullptr, &writeCursor);
    std::lock_guard<std::mutex> guard(mixer->lock);
    if (voice.owner->released)
        return DSERR_NODRIVER;
    Memory& memory = *voice.memory;
    if (memory.lost)
        return DSERR_BUFFERLOST;
    if (lockFlags & DSBLOCK_ENTIREBUFFER)
        bytes = memory.size;
    if (lockFlags & DSBLOCK_FROMWRITECURSOR)
        offset = writeCursor;
    if (offset >= memory.size || bytes == 0 || bytes > memory.size)
        return DSERR_INVALIDPARAM;
    // A range that runs past the end continues at the start: with 1000 bytes, offset 900 and
    // length 300 give 100 bytes in the first part and 200 in the second.
    DWORD first = std::min(bytes, memory.size - offset);
    DWORD rest = bytes - first;
    // A caller that cannot receive the second part is refused rather than given a shorter range.
    if (rest > 0 && (!part2 || !bytes2))
        return DSERR_INVALIDPARAM;
    *part1 = memory.bytes() + offset;
    *bytes1 = first;
    if (part2)
        *part2 = rest > 0 ? memory.bytes() : nullptr;
    if (bytes2)
        *bytes2 = rest;
    return DS_OK;
}

HRESULT SecondaryBuffer::Play(DWORD, DWORD, DWORD playFlags)
{
    if (HRESULT injected = fault::take("IDirectSoundBuffer::Play"))
        return injected;
    std::lock_guard<std::mutex> guard(mixer->lock);
    if (voice.owner->released)
        return DSERR_NODRIVER;
    if (voice.memory->lost)
        return DSERR_BUFFERLOST;
    // The position is left alone, so playing resumes where Stop left it; on a voice already
    // playing, only the looping choice can change.
    voice.playing = true;
    voice.looping = (playFlags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT SecondaryBuffer::SetCurrentPosition(DWORD position)
{
    std::lock_guard<std::mutex> guard(mixer->lock);
    if (position >= voice.memory->size)
        return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame and clears the fraction. The clamp matters when the size is no
    // multiple of the frame: with 1003 bytes and 4-byte frames, position 1001 gives frame 250, one
    // past the last, and becomes 249.
    voice.position = static_cast<uint64_t>(std::min<DWORD>(position / voice.blockAlign, voice.frames - 1))
        << 32;
    return DS_OK;
}

HRESULT SecondaryBuffer::SetFormat(const WAVEFORMATEX*) { return DSERR_INVALIDCALL; }

HRESULT SecondaryBuffer::SetVolume(LONG volume)
{
    if (HRESULT refused = checkVolume(flags, volume))
        return refused;
    std::lock_guard<std::mutex> guard(mixer->lock);
    voice.volume = volume;
    // GetVolume reports the volume, while renderAudio uses only the amplitude, so the two must
    // change together.
    voice.amplitude = amplitudeOf(volume);
    return DS_OK;
}

HRESULT SecondaryBuffer::Stop()
{
    std::lock_guard<std::mutex> guard(mixer->lock);
    voice.playing = false;
    return DS_OK;
}

HRESULT SecondaryBuffer::Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2)
{
    if (HRESULT injected = fault::take("IDirectSoundBuffer::Unlock"))
        return injected;
    std::lock_guard<std::mutex> guard(mixer->lock);
    if (voice.owner->released)
        return DSERR_NODRIVER;
    uint8_t* begin = voice.memory->bytes();
    uint8_t* end = begin + voice.memory->size;
    auto inside = [&](void* part, DWORD bytes) {
        auto* p = static_cast<uint8_t*>(part);
        // A null part passes, which lets part2 be left out; part1 is tested for null separately.
        return !part || (p >= begin && bytes <= static_cast<DWORD>(end - p));
    };
    if (!part1 || !inside(part1, bytes1) || !inside(part2, bytes2))
        return DSERR_INVALIDPARAM;
    // Only the byte counts reported here are converted. Bytes written but not reported keep their
    // old floats.
    voice.memory->refresh(static_cast<DWORD>(static_cast<uint8_t*>(part1) - begin), bytes1);
    if (part2)
        voice.memory->refresh(static_cast<DWORD>(static_cast<uint8_t*>(part2) - begin), bytes2);
    ++mixer->unlocks;
    return DS_OK;
}

HRESULT SecondaryBuffer::Restore()
{
    if (HRESULT injected = fault::take("IDirectSoundBuffer::Restore"))
        return injected;
    std::lock_guard<std::mutex> guard(mixer->lock);
    if (voice.owner->released)
        return DSERR_NODRIVER;
    Memory& memory = *voice.memory;
    // Memory is shared, so restoring one buffer restores its duplicates too. Lost contents come
    // back as silence, while memory that was not lost keeps its sound.
    if (memory.lost) {
        memory.clear();
        memory.lost = false;
    }
    return DS_OK;
}

template <typename Change> HRESULT SecondaryBuffer::change3D(DWORD apply, Change change)
{
    // The namespace is spelled out because the plain name would find this member instead of the
    // shared function.
    return dsound::change3D(*mixer, apply, voice.pending, voice.applied, change);
}

HRESULT SecondaryBuffer::SetConeAngles(DWORD inside, DWORD outside, DWORD apply)
{
    if (inside > outside || outside > DS3D_MAXCONEANGLE)
        return DSERR_INVALIDPARAM;
    // Both angles go in one change, so that no mix sees a new inner cone with an old outer one.
    return change3D(apply, [&](Source3D& s) {
        s.insideAngle = inside;
        s.outsideAngle = outside;
    });
}

HRESULT SecondaryBuffer::SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    if (!finite(x, y, z))
        return DSERR_INVALIDPARAM;
    return change3D(apply, [&](Source3D& s) { s.coneOrientation = {x, y, z}; });
}

HRESULT SecondaryBuffer::SetConeOutsideVolume(LONG volume, DWORD apply)
{
    // The range is tested directly, without the buffer's flags that SetVolume passes to
    // checkVolume.
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    return change3D(apply, [&](Source3D& s) { s.outsideVolume = volume; });
}

HRESULT SecondaryBuffer::SetMaxDistance(D3DVALUE distance, DWORD apply)
{
    // The finite test is needed for NaN, which compares false with zero and would slip past the
    // second condition.
    if (!std::isfinite(distance) || distance <= 0)
        return DSERR_INVALIDPARAM;
    return change3D(apply, [&](Source3D& s) { s.maxDistance = distance; });
}

HRESULT SecondaryBuffer::SetMinDistance(D3DVALUE distance, DWORD apply)
{
    if (!std::isfinite(distance) || distance <= 0)
        return DSERR_INVALIDPARAM;
    return change3D(apply, [&](Source3D& s) { s.minDistance = distance; });
}

HRESULT SecondaryBuffer::SetMode(DWORD mode, DWORD apply)
{
    if (HRESULT injected = fault::take("IDirectSound3DBuffer::SetMode"))
        return injected;
    if (mode > DS3DMODE_DISABLE)
        return DSERR_INVALIDPARAM;
    return change3D(apply, [&](Source3D& s) { s.mode = mode; });
}

HRESULT SecondaryBuffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    if (HRESULT injected = fault::take("IDirectSound3DBuffer::SetPosition"))
        return injected;
    if (!finite(x, y, z))
        return DSERR_INVALIDPARAM;
    return change3D(apply, [&](Source3D& s) { s.position = {x, y, z}; });
}

HRESULT SecondaryBuffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    if (!finite(x, y, z))
        return DSERR_INVALIDPARAM;
    return change3D(apply, [&](Source3D& s) { s.velocity = {x, y, z}; });
}

HRESULT SecondaryBuffer::GetMode(DWORD* mode)
{
    if (!mode)
        return DSERR_INVALIDPARAM;
    // Reads the applied settings: a mode still waiting in pending shows up only after
    // commitDeferred has copied it over.
    std::lock_guard<std::mutex> guard(mixer->lock);
    *mode = voice.applied.mode;
    return DS_OK;
}

// Attaches a feed, or detaches it when given null. feedVoices runs under the same lock, so after
// this returns the device's thread no longer calls the previous feed through this voice. The
// pointer is not owned; the feed must live for as long as it is attached.
void SecondaryBuffer::setFeed(BufferFeed* feed)
{
    std::lock_guard<std::mutex> guard(mixer->lock);
    voice.feed = feed;
}

bool setBufferFeed(IDirectSoundBuffer* buffer, BufferFeed* feed)
{
    SecondaryBuffer* secondary = SecondaryBuffer::from(buffer);
    // Null here means the interface does not belong to a secondary buffer, so there is no voice to
    // feed.
    if (!secondary)
        return false;
    secondary->setFeed(feed);
    return true;
}

}  // namespace platform::dsound
