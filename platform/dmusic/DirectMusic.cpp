// The DirectMusic object (Objects.h): one port, the software synthesizer, which renders into
// DirectSound buffers with the General MIDI soundfont.
#include "dmusic/Objects.h"

#include "host/Fault.h"
#include "platform/com.h"

#include <cstring>

namespace platform::dmusic {

namespace {

// CreatePort compares the caller's class id with this GUID, so the value EnumPort reports has to
// stay the one accepted there.
const GUID synthesizerPort = {0x7A0D1C03, 0x5B3E, 0x4C11, {0x9A, 0x51, 0x33, 0, 0, 0, 0, 0x01}};
constexpr char synthesizerDescription[] = "Software Synthesizer (General MIDI soundfont)";

}  // namespace

std::span<const DirectMusic::Interface> DirectMusic::interfaces()
{
    static const Interface table[] = {answer<IDirectMusic>(IID_IDirectMusic)};
    return table;
}

std::span<const SegmentState::Interface> SegmentState::interfaces()
{
    static const Interface table[] = {answer<IDirectMusicSegmentState>(IID_IDirectMusicSegmentState)};
    return table;
}

// Callers count `index` up from 0 until S_FALSE: index 0 describes the synthesizer, and 1 already
// ends the list.
HRESULT DirectMusic::EnumPort(DWORD index, DMUS_PORTCAPS* caps)
{
    if (!caps || caps->dwSize != sizeof(DMUS_PORTCAPS))
        return E_INVALIDARG;
    if (index > 0)
        return S_FALSE;
    // The memset wipes the caller's dwSize too, so it is kept aside and put back.
    DWORD size = caps->dwSize;
    std::memset(caps, 0, sizeof *caps);
    caps->dwSize = size;
    caps->dwFlags = DMUS_PC_DLS | DMUS_PC_SOFTWARESYNTH | DMUS_PC_DIRECTSOUND;
    caps->guidPort = synthesizerPort;
    caps->dwClass = DMUS_PC_OUTPUTCLASS;
    caps->dwMaxChannelGroups = 1;
    caps->dwMaxVoices = 256;
    caps->dwMaxAudioChannels = 2;
    // Stopping at DMUS_MAX_DESCRIPTION - 1 characters leaves the last element at the zero the
    // memset wrote, so the text stays terminated however long it is.
    for (size_t i = 0; synthesizerDescription[i] && i + 1 < DMUS_MAX_DESCRIPTION; ++i)
        caps->wszDescription[i] = static_cast<WCHAR>(synthesizerDescription[i]);
    return S_OK;
}

HRESULT DirectMusic::CreatePort(
    REFCLSID port, DMUS_PORTPARAMS* params, IDirectMusicPort** created, IUnknown* outer)
{
    if (!created)
        return E_POINTER;
    *created = nullptr;
    if (HRESULT injected = fault::take("IDirectMusic::CreatePort"); FAILED(injected))
        return injected;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Only the GUID listed by EnumPort is accepted, and the size check comes before any other
    // field of `params` is read or written.
    if (port != synthesizerPort || !params || params->dwSize != sizeof(DMUS_PORTPARAMS))
        return E_INVALIDARG;
    if ((params->dwValidParams & DMUS_PORTPARAMS_CHANNELGROUPS) && params->dwChannelGroups > 1)
        params->dwChannelGroups = 1;  // the one group we have, reported back as the platform does
    *created = new Port(soundFont);
    return S_OK;
}

}  // namespace platform::dmusic
