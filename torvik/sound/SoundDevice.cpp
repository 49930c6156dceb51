// The sound device (SoundDevice.h): DirectSound at priority level, its caps, the primary buffer
// and the listener, built in that order up to the first failure.
#include "torvik/SoundDevice.h"

#include "sound/CurrentDevice.h"
#include "sound/SoundFormat.h"
#include "torvik/Report.h"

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

    if (lastResult == 0)
        setCurrentSoundDevice(this);
}

SoundDevice::~SoundDevice()
{
    if (currentSoundDevice() == this)
        setCurrentSoundDevice(nullptr);
    if (primary)
        primary->Stop();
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

int SoundDevice::setFormat(int rate, int bits, int channels)
{
    if (!primary)
        return lastResult;
    WAVEFORMATEX format = pcmFormat(rate, bits, channels);
    return primary->SetFormat(&format);
}

int SoundDevice::getLastResult() { return lastResult; }
