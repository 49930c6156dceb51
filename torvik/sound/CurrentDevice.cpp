// The current sound device (CurrentDevice.h): one slot, set and read on the caller's thread.
#include "sound/CurrentDevice.h"

namespace {
SoundDevice* current = nullptr;
}

SoundDevice* currentSoundDevice() { return current; }

void setCurrentSoundDevice(SoundDevice* device) { current = device; }
