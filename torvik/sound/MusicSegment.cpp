// Music segments (MusicSegment.h) and streamMidiFile: the carrier, its port and its segment.
#include "sound/MusicSegment.h"

#include "core/Tracking.h"
#include "platform/host.h"
#include "sound/CurrentDevice.h"
#include "sound/SoundStream.h"
#include "torvik/SoundBuffer.h"
#include "torvik/SoundDevice.h"

#include <cstring>

// The port is connected before the file is loaded, so a missing port ends construction with E_FAIL
// and no file is touched. After that, load alone decides the result that streamMidiFile checks.
MusicSegment::MusicSegment(const char* fileName, SoundBuffer* carrier, IDirectSoundBuffer* carrierBuffer)
    : device(currentSoundDevice())
    , carrier(carrier)
{
    if (!device)
        return;
    if (!findPort(carrierBuffer)) {
        result = E_FAIL;
        return;
    }
    load(fileName);
}

// Takes the first output port that has both wanted capabilities, then creates it, adds it to the
// performance and routes its sound into the carrier's buffer. On failure port is null again, so
// the destructor has nothing to undo.
bool MusicSegment::findPort(IDirectSoundBuffer* carrierBuffer)
{
    IDirectMusic* music = device->getDirectMusic();
    IDirectMusicPerformance* performance = device->getPerformance();
    if (!music || !performance || !carrierBuffer)
        return false;
    DMUS_PORTCAPS caps{};
    bool found = false;
    for (DWORD index = 0;; ++index) {
        std::memset(&caps, 0, sizeof caps);
        caps.dwSize = sizeof caps;
        // EnumPort stops returning S_OK once the index is past the last port, which is what ends
        // this otherwise endless loop.
        if (music->EnumPort(index, &caps) != S_OK)
            break;
        constexpr DWORD wanted = DMUS_PC_DLS | DMUS_PC_DIRECTSOUND;
        // Comparing with the whole mask demands both capabilities; a plain non-zero test would
        // accept a port with just one of them.
        if ((caps.dwFlags & wanted) == wanted && caps.dwClass == DMUS_PC_OUTPUTCLASS) {
            found = true;
            break;
        }
    }
    if (!found)
        return false;

    // One channel group is 16 MIDI channels. AssignPChannelBlock below maps block 0, performance
    // channels 0 to 15, onto group 1 of this port.
    DMUS_PORTPARAMS params{};
    params.dwSize = sizeof params;
    params.dwValidParams = DMUS_PORTPARAMS_CHANNELGROUPS;
    params.dwChannelGroups = 1;
    if (FAILED(music->CreatePort(caps.guidPort, &params, &port, nullptr))) {
        port = nullptr;
        return false;
    }
    bool added = SUCCEEDED(performance->AddPort(port));
    if (!added || FAILED(performance->AssignPChannelBlock(0, port, 1))
        || FAILED(port->SetDirectSound(device->getDirectSound(), carrierBuffer))) {
        // A port the performance took is given back, so that it does not keep it to the end.
        if (added)
            performance->RemovePort(port);
        port->Release();
        port = nullptr;
        return false;
    }
    return true;
}

// Looks for the file twice, first as a name in the loader's search directory and then as a path.
// The result of the last attempt made is the one kept.
void MusicSegment::load(const char* fileName)
{
    IDirectMusicLoader* loader = device->getLoader();
    DMUS_OBJECTDESC desc{};
    desc.dwSize = sizeof desc;
    desc.guidClass = CLSID_DirectMusicSegment;
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
    // A name that does not fit the record is refused rather than cut to another file's name.
    if (!loader || !fileName
        || MultiByteToWideChar(CP_ACP, 0, fileName, -1, desc.wszFileName, DMUS_MAX_FILENAME) == 0) {
        result = E_INVALIDARG;
        return;
    }
    result = loader->GetObject(&desc, IID_IDirectMusicSegment, reinterpret_cast<void**>(&segment));
    if (FAILED(result)) {
        segment = nullptr;
        // The descriptor is used again with the name already converted; the added flag makes the
        // loader take it as a full path.
        desc.dwValidData |= DMUS_OBJ_FULLPATH;
        result = loader->GetObject(&desc, IID_IDirectMusicSegment, reinterpret_cast<void**>(&segment));
    }
    if (FAILED(result)) {
        segment = nullptr;
        return;
    }
    // Marks the segment as a standard MIDI file, for all track groups, so that the performance
    // picks instruments the way such files expect.
    segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, device->getPerformance());
}

// Stops first, while the segment, its state and the port still exist. The performance gives up the
// port before our own reference goes. All of this reaches the performance through the device,
// which must still be alive here.
MusicSegment::~MusicSegment()
{
    if (!device)
        return;
    stop();
    if (segmentState)
        segmentState->Release();
    if (segment)
        segment->Release();
    if (port) {
        if (IDirectMusicPerformance* performance = device->getPerformance())
            performance->RemovePort(port);
        port->Release();
    }
}

IDirectMusicPerformance* MusicSegment::getPerformance() const
{
    return device ? device->getPerformance() : nullptr;
}

HRESULT MusicSegment::start(HANDLE wakeEvent)
{
    IDirectMusicPerformance* performance = getPerformance();
    if (!performance || !port || !segment)
        return E_FAIL;
    port->Activate(TRUE);
    performance->SetNotificationHandle(wakeEvent, 0);
    // PlaySegment hands back a new state reference on each start, so the one from an earlier start
    // is released first. Clearing the pointer keeps a failed start from leaving a released state
    // behind for stop.
    if (segmentState)
        segmentState->Release();
    segmentState = nullptr;
    return performance->PlaySegment(segment, 0, 0, &segmentState);
}

void MusicSegment::stop()
{
    IDirectMusicPerformance* performance = getPerformance();
    if (!performance)
        return;
    performance->SetNotificationHandle(nullptr, 0);
    if (segment)
        performance->Stop(segment, segmentState, 0, 0);
    if (port)
        port->Activate(FALSE);
}

SoundBuffer* streamMidiFile(const char* fileName, int flags)
{
    SoundDevice* device = currentSoundDevice();
    if (!device || !device->getPerformance())
        return nullptr;
    // The carrier has no input filter, since the synthesizer fills its buffer: 22050 Hz, 16 bits,
    // two channels, which is 88200 bytes a second.
    SoundBuffer* made = newSoundStream(static_cast<InputFilter*>(nullptr), 22050, 16, 2, flags & ~1);
    if (!made)
        return nullptr;
    auto* carrier = static_cast<SoundStream*>(made);
    auto* music = new MusicSegment(fileName, carrier, carrier->getBuffer(0));
    if (music->getResult() != 0) {
        // The segment goes before the carrier, because its port renders into the carrier's buffer.
        delete music;
        carrier->release();
        return nullptr;
    }
    carrier->attachMusic(music);
    return carrier;
}
