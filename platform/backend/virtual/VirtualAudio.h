// The virtual machine's audio device, which renders only when the test API asks
// (testing/Audio.h) and keeps what it rendered.
#pragma once

#include "backend/Audio.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::virtualaudio {

// Opens the device in the format a test chose; null when it has none or one is open already.
std::unique_ptr<AudioOutput> open(AudioSource& source);

void setDevice(const AudioFormat& format, bool available);
// Pulls `frames` frames from the open output into the capture; false when none is open.
bool render(size_t frames);
AudioFormat outputFormat();
std::vector<uint8_t> capture();
void clearCapture();

}  // namespace platform::virtualaudio
