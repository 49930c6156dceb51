// The sound device that the factories make their buffers on: the console's. A SoundDevice that
// was built without failure makes itself the current one and stops being it when destroyed, so
// the console needs only to make and destroy its device.
#pragma once

class SoundDevice;

// Null when there is no usable device (no console, or a console without sound).
SoundDevice* currentSoundDevice();
void setCurrentSoundDevice(SoundDevice* device);
