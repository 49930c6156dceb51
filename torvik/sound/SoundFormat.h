// The PCM rules shared by clips and streams: which formats can be played, the format record,
// the translation of the user's creation flags, and the stream buffer size.
#pragma once

#include "platform/dsound.h"

#include <string>

// True for 8- or 16-bit mono or stereo PCM at a rate the platform can mix (100 Hz to 200 kHz
// is its range; lower positive rates are passed on and refused by the platform).
bool isPlayableFormat(int rate, int bits, int channels);
// Why a format that isPlayableFormat refuses cannot be played, for the log.
std::string unplayableReason(int rate, int bits, int channels);

// Format tag 1, the channels, rate and bits given, block align and average bytes per second
// derived from them, no extra bytes.
WAVEFORMATEX pcmFormat(int rate, int bits, int channels);

// The platform flags of a clip (static) or a stream (always in software, never static), before
// the volume and cursor flags that every buffer gets.
DWORD clipBufferFlags(int userFlags);
DWORD streamBufferFlags(int userFlags);

// The stream's ring: one second of sound doubled or halved to the odd multiple of four blocks,
// then doubled while it holds less than a second (44100 Hz 16-bit stereo: 176400; 22050 Hz 8-bit
// mono: 44100; 48000 Hz 16-bit stereo: 192000, where halving alone would leave 31 ms). The
// format must be playable.
DWORD streamBufferBytes(int rate, int bits, int channels);

// A `long` volume as the platform's 32-bit one; values beyond 32 bits stay out of range.
LONG platformVolume(long volume);
