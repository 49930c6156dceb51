// The primary buffer and the listener (DirectSound.h): the output's format and master volume,
// and the listener's place and head, deferred until CommitDeferredSettings when asked.
#include "dsound/DirectSound.h"

#include "dsound/BufferRules.h"
#include "host/Fault.h"

namespace platform::dsound {

// Answers the DirectSound calls made on the device's output and on the listener that 3D voices are
// placed against. Format, master volume and listener live in the shared Mixer rather than here, so
// a change is heard when the device next pulls. Volume calls and the commit take the mixer's lock
// themselves, while the format calls use Mixer methods that do their own locking and must be
// entered without it. Play, Stop and Restore succeed without effect; Lock and Unlock refuse. The
// object holds a reference on its owner for its whole life.
PrimaryBuffer::PrimaryBuffer(DirectSoundObject* owner, std::shared_ptr<Mixer> mixer, DWORD flags)
    : owner(owner)
    , mixer(std::move(mixer))
    , flags(flags)
{
    owner->AddRef();
}

PrimaryBuffer::~PrimaryBuffer()
{
    // The owner is told first, while the reference taken in the constructor still keeps it alive;
    // Release may drop the last one.
    owner->primaryGone();
    owner->Release();
}

std::span<const PrimaryBuffer::Interface> PrimaryBuffer::interfaces()
{
    static const Interface table[] = {
        answer<IDirectSoundBuffer>(IID_IDirectSoundBuffer),
        {&IID_IDirectSound3DListener,
            [](PrimaryBuffer& b) -> void* {
                // The table is static and shared by all primaries, so the flag has to be tested on
                // the object at hand. The cast also matters: the listener base can sit at another
                // address than the object.
                return b.flags & DSBCAPS_CTRL3D ? static_cast<IDirectSound3DListener*>(&b) : nullptr;
            }},
    };
    return table;
}

// The primary is the device's output: it has no memory of its own to write or position.
HRESULT PrimaryBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor)
{
    if (playCursor)
        *playCursor = 0;
    if (writeCursor)
        *writeCursor = 0;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written)
{
    AudioFormat current = mixer->format();
    return describeFormat(current.rate, current.bits, current.channels, format, size, written);
}

HRESULT PrimaryBuffer::GetVolume(LONG* volume)
{
    if (!volume)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mixer->lock);
    *volume = mixer->masterVolume;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetStatus(DWORD* status)
{
    if (!status)
        return DSERR_INVALIDPARAM;
    *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
    return DS_OK;
}

HRESULT PrimaryBuffer::Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD)
{
    return DSERR_PRIOLEVELNEEDED;
}

HRESULT PrimaryBuffer::Play(DWORD, DWORD, DWORD) { return DS_OK; }

HRESULT PrimaryBuffer::SetCurrentPosition(DWORD) { return DSERR_INVALIDCALL; }

HRESULT PrimaryBuffer::SetFormat(const WAVEFORMATEX* format)
{
    if (HRESULT injected = fault::take("IDirectSoundBuffer::SetFormat"))
        return injected;
    if (owner->cooperativeLevel() < DSSCL_PRIORITY)
        return DSERR_PRIOLEVELNEEDED;
    if (!format || !mixablePcm(*format))
        return DSERR_INVALIDPARAM;
    // No mixer lock is held here, because reformat takes the output's lock first and the mixer's
    // second. Asking for the format already in use succeeds without touching the device.
    AudioFormat wanted{static_cast<int>(format->nSamplesPerSec), format->wBitsPerSample, format->nChannels};
    return mixer->reformat(wanted) ? DS_OK : DSERR_BADFORMAT;
}

HRESULT PrimaryBuffer::SetVolume(LONG volume)
{
    if (HRESULT refused = checkVolume(flags, volume))
        return refused;
    std::lock_guard<std::mutex> guard(mixer->lock);
    mixer->masterVolume = volume;
    mixer->masterAmplitude = amplitudeOf(volume);
    return DS_OK;
}

HRESULT PrimaryBuffer::Stop() { return DS_OK; }

HRESULT PrimaryBuffer::Unlock(void*, DWORD, void*, DWORD) { return DSERR_INVALIDCALL; }

HRESULT PrimaryBuffer::Restore() { return DS_OK; }

template <typename Change> HRESULT PrimaryBuffer::changeListener(DWORD apply, Change change)
{
    // Both copies are passed because commitDeferred overwrites the whole live listener with the
    // pending one: an immediate change missing from pendingListener would be undone by the next
    // commit.
    return change3D(*mixer, apply, mixer->pendingListener, mixer->listener, change);
}

HRESULT PrimaryBuffer::CommitDeferredSettings()
{
    if (HRESULT injected = fault::take("IDirectSound3DListener::CommitDeferredSettings"))
        return injected;
    std::lock_guard<std::mutex> guard(mixer->lock);
    // Commits the pending settings of each voice as well as the listener's, and marks placements
    // stale so that the next renderAudio recomputes them.
    mixer->commitDeferred();
    return DS_OK;
}

HRESULT PrimaryBuffer::SetOrientation(
    D3DVALUE fx, D3DVALUE fy, D3DVALUE fz, D3DVALUE tx, D3DVALUE ty, D3DVALUE tz, DWORD apply)
{
    if (!finite(fx, fy, fz) || !finite(tx, ty, tz))
        return DSERR_INVALIDPARAM;
    return changeListener(apply, [&](Listener3D& l) {
        l.front = {fx, fy, fz};
        l.top = {tx, ty, tz};
    });
}

HRESULT PrimaryBuffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    if (!finite(x, y, z))
        return DSERR_INVALIDPARAM;
    return changeListener(apply, [&](Listener3D& l) { l.position = {x, y, z}; });
}

HRESULT PrimaryBuffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply)
{
    if (!finite(x, y, z))
        return DSERR_INVALIDPARAM;
    return changeListener(apply, [&](Listener3D& l) { l.velocity = {x, y, z}; });
}

}  // namespace platform::dsound
