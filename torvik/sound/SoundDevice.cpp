// The sound device (SoundDevice.h): DirectSound at priority level, its caps, the primary buffer
// and the listener, built in that order up to the first failure; then the music performance and
// its loader.
#include "torvik/SoundDevice.h"

#include "sound/CurrentDevice.h"
#include "sound/SoundFormat.h"
#include "torvik/Report.h"

#include "platform/com.h"
#include "platform/host.h"

#include <unistd.h>

// Brings up DirectSound, and music if it can, for one window, and takes both down again. The
// constructor stops at the first DirectSound failure and keeps it in lastResult, which the volume
// and format calls then return when there is no primary buffer. Music comes last and does not
// touch lastResult, so a machine without it still gets a device, which becomes the current one for
// the sound factories. Teardown runs the other way, giving up the place as current device before
// anything is released.
SoundDevice::SoundDevice(HWND window)
{
    lastResult = DirectSoundCreate(nullptr, &directSound, nullptr);
    if (FAILED(lastResult))
        return;
    ReportInfo("Created Direct Sound.", 1);

    lastResult = directSound->SetCooperativeLevel(window, DSSCL_PRIORITY);
    if (FAILED(lastResult))
        return;

    caps.dwSize = sizeof(DSCAPS);
    lastResult = directSound->GetCaps(&caps);
    if (FAILED(lastResult))
        return;

    DSBUFFERDESC desc{};
    desc.dwSize = DSBUFFERDESC_SIZE;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
    lastResult = directSound->CreateSoundBuffer(&desc, &primary, nullptr);
    if (FAILED(lastResult))
        return;
    ReportInfo("Created Sound Primary Buffer.", 1);

    lastResult = primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener));
    if (FAILED(lastResult))
        return;

    setUpMusic(window);
    if (lastResult == 0)
        setCurrentSoundDevice(this);
}

// A failure up to the loader's creation undoes the steps before it and is only logged; performance
// is then null, which shutDownMusic reads as no music at all.
void SoundDevice::setUpMusic(HWND window)
{
    ReportInfo("Attempting to create music performance.", 4);
    if (FAILED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
            IID_IDirectMusicPerformance, reinterpret_cast<void**>(&performance)))) {
        ReportInfo("failed to create music performance.", 4);
        performance = nullptr;
        return;
    }
    ReportInfo("Created music performance.", 4);
    if (FAILED(performance->Init(&directMusic, directSound, window))) {
        ReportInfo("failed to init music performance.", 4);
        dropMusic();
        return;
    }
    ReportInfo("Music performance initialized.", 4);
    BOOL autoDownload = TRUE;
    if (FAILED(performance->SetGlobalParam(GUID_PerfAutoDownload, &autoDownload, sizeof autoDownload))) {
        ReportInfo("Failed to set auto download.", 4);
        dropMusic();
        return;
    }
    ReportInfo("Set autodownload, attempting to create loader.", 4);
    if (FAILED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER,
            IID_IDirectMusicLoader, reinterpret_cast<void**>(&loader)))) {
        ReportInfo("failed to create loader.", 4);
        loader = nullptr;
        dropMusic();
        return;
    }
    ReportInfo("Created loader.", 4);
    // The search directory is the working directory of this moment, and a later change of
    // directory does not move it. A path that does not fit or convert is skipped.
    char directory[DMUS_MAX_FILENAME];
    WCHAR wide[DMUS_MAX_FILENAME];
    if (getcwd(directory, sizeof directory)
        && MultiByteToWideChar(CP_ACP, 0, directory, -1, wide, DMUS_MAX_FILENAME) != 0)
        loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wide, FALSE);
    // SoundStream::runMusic learns of a segment's end from these notifications.
    performance->AddNotificationType(GUID_NOTIFICATION_SEGMENT);
}

void SoundDevice::dropMusic()
{
    // The DirectMusic object that Init handed out is ours to release as well.
    if (directMusic)
        directMusic->Release();
    if (performance)
        performance->Release();
    directMusic = nullptr;
    performance = nullptr;
}

void SoundDevice::shutDownMusic()
{
    if (!performance)
        return;
    // The performance has to be stopped and closed down before its references go, and the loader
    // is released last.
    performance->Stop(nullptr, nullptr, 0, 0);
    performance->CloseDown();
    dropMusic();
    if (loader)
        loader->Release();
    loader = nullptr;
}

SoundDevice::~SoundDevice()
{
    // A device made later may have taken over as the current one, so only its own entry is
    // cleared.
    if (currentSoundDevice() == this)
        setCurrentSoundDevice(nullptr);
    if (primary)
        primary->Stop();
    shutDownMusic();
    if (listener)
        listener->Release();
    if (primary)
        primary->Release();
    if (directSound)
        directSound->Release();
}

int SoundDevice::setVolume(long volume)
{
    if (!primary)
        return lastResult;
    return primary->SetVolume(platformVolume(volume));
}

// The platform's result is returned but not kept, so getLastResult goes on telling how
// construction went.
int SoundDevice::setFormat(int rate, int bits, int channels)
{
    if (!primary)
        return lastResult;
    WAVEFORMATEX format = pcmFormat(rate, bits, channels);
    return primary->SetFormat(&format);
}

int SoundDevice::getLastResult() { return lastResult; }
