// The DirectSound object and the module functions (DirectSound.h): creation on the shared mixer,
// the cooperative level, device capabilities, buffer creation and duplication (the buffers end
// with the object that made them), enumeration.
#include "dsound/DirectSound.h"

#include "dsound/SecondaryBuffer.h"
#include "host/Fault.h"

#include <cstring>
#include <new>

namespace platform::dsound {

// Creates the DirectSound object on a mixer it shares ownership of, and makes buffers that play
// through that mixer. A caller goes through DirectSoundCreate, then SetCooperativeLevel, and only
// then CreateSoundBuffer, which refuses to work while the level is still 0. Secondary buffers are
// tied to their maker by a shared owner record, while the primary is remembered by a plain
// pointer. Each call that returns a result asks for an injected fault first, so such a failure
// comes before any change of state.
DirectSoundObject::DirectSoundObject(std::shared_ptr<Mixer> mixer)
    : mixer(std::move(mixer))
{
}

DirectSoundObject::~DirectSoundObject()
{
    // The mixer's lock covers both the flag and the voices, so no mix falls between the two.
    // Voices are stopped, not removed: buffers may outlive this object, and their share of the
    // owner record keeps the released flag readable.
    std::lock_guard<std::mutex> guard(mixer->lock);
    owner->released = true;
    for (Voice* voice : mixer->voices)
        if (voice->owner == owner)
            voice->playing = false;
}

std::span<const DirectSoundObject::Interface> DirectSoundObject::interfaces()
{
    // Static because the returned span only points at the table, which must outlive the call.
    static const Interface table[] = {answer<IDirectSound>(IID_IDirectSound)};
    return table;
}

HRESULT DirectSoundObject::SetCooperativeLevel(HWND window, DWORD newLevel)
{
    if (HRESULT injected = fault::take("IDirectSound::SetCooperativeLevel"))
        return injected;
    // Refusing values below DSSCL_NORMAL keeps 0 free to mean that no level was set yet.
    if (!window || newLevel < DSSCL_NORMAL || newLevel > DSSCL_WRITEPRIMARY)
        return DSERR_INVALIDPARAM;
    level = newLevel;
    return DS_OK;
}

HRESULT DirectSoundObject::GetCaps(DSCAPS* caps)
{
    if (HRESULT injected = fault::take("IDirectSound::GetCaps"))
        return injected;
    if (!caps || caps->dwSize != sizeof(DSCAPS))
        return DSERR_INVALIDPARAM;
    // An emulated (software) device: every format at any rate, no hardware buffers or memory.
    std::memset(caps, 0, sizeof(DSCAPS));
    // The caller's size was wiped with the rest of the record, so it is put back.
    caps->dwSize = sizeof(DSCAPS);
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT
        | DSCAPS_CONTINUOUSRATE | DSCAPS_EMULDRIVER | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO
        | DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
}

HRESULT DirectSoundObject::CreateSoundBuffer(
    const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer)
{
    if (HRESULT injected = fault::take("IDirectSound::CreateSoundBuffer"))
        return injected;
    if (!desc || !buffer)
        return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    if (desc->dwSize != DSBUFFERDESC_SIZE && desc->dwSize != sizeof(DSBUFFERDESC))
        return DSERR_INVALIDPARAM;
    // Applies to primary and secondary buffers alike, so nothing is made before
    // SetCooperativeLevel has succeeded.
    if (level == 0)
        return DSERR_PRIOLEVELNEEDED;

    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        // The primary stands for the device's output, so a request may not bring a size or a
        // format; the format is changed through the buffer's SetFormat.
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat || (desc->dwFlags & DSBCAPS_STATIC))
            return DSERR_INVALIDPARAM;
        // There is one primary buffer per device; asking again hands out the same one.
        if (primary) {
            // The member holds no reference of its own, so each further caller needs one added
            // here. The buffer clears the member through primaryGone when it goes, and the next
            // request then makes a new one.
            primary->AddRef();
        } else {
            primary = new (std::nothrow) PrimaryBuffer(this, mixer, desc->dwFlags);
            if (!primary)
                return DSERR_OUTOFMEMORY;
        }
        *buffer = primary;
        return DS_OK;
    }

    SecondaryBuffer* made = nullptr;
    // On failure the caller's pointer stays null, as it was cleared above.
    HRESULT result = SecondaryBuffer::create(mixer, owner, *desc, &made);
    if (FAILED(result))
        return result;
    *buffer = made;
    return DS_OK;
}

HRESULT DirectSoundObject::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate)
{
    if (HRESULT injected = fault::take("IDirectSound::DuplicateSoundBuffer"))
        return injected;
    if (!original || !duplicate)
        return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    // Yields null for a buffer that is not a secondary one, such as the primary, which cannot be
    // duplicated.
    SecondaryBuffer* secondary = SecondaryBuffer::from(original);
    if (!secondary)
        return DSERR_INVALIDCALL;
    SecondaryBuffer* copy = secondary->duplicate();
    if (!copy)
        return DSERR_OUTOFMEMORY;
    *duplicate = copy;
    return DS_OK;
}

}  // namespace platform::dsound

HRESULT DirectSoundCreate(const GUID* device, IDirectSound** directSound, IUnknown* outer)
{
    if (HRESULT injected = platform::fault::take("DirectSoundCreate"))
        return injected;
    if (!directSound)
        return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    // Only the default device exists, and it is asked for with a null GUID.
    if (device)
        return DSERR_NODRIVER;
    std::shared_ptr<platform::dsound::Mixer> mixer = platform::dsound::Mixer::acquire();
    if (!mixer)
        return DSERR_NODRIVER;
    auto* made = new (std::nothrow) platform::dsound::DirectSoundObject(std::move(mixer));
    if (!made)
        return DSERR_OUTOFMEMORY;
    *directSound = made;
    return DS_OK;
}

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context)
{
    if (HRESULT injected = platform::fault::take("DirectSoundEnumerateA"))
        return injected;
    if (!callback)
        return DSERR_INVALIDPARAM;
    // A machine without an audio device has no driver to list.
    if (!platform::dsound::Mixer::acquire())
        return DS_OK;
    // The null GUID is the one value DirectSoundCreate accepts. The callback's answer whether to
    // go on is not needed, as no second entry follows.
    callback(nullptr, "Primary Sound Driver", "", context);
    return DS_OK;
}
