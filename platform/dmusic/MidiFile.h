// The check every song passes before the synthesizer sees it: a Standard MIDI File of format 0,
// 1 or 2 whose chunks lie inside the file and whose tracks hold only well-formed events.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::dmusic {

// Refused: a header other than "MThd" of at least six bytes, a format other than 0, 1 or 2, no
// track or format 0 with more than one, a division of 0, fewer track chunks than the header
// counts, a chunk running past the end of the file or bytes after the last chunk, and inside a
// track: a length of more than four bytes, a data byte without a running status (none yet, or
// cancelled by a system event), a data byte above 0x7F in a channel message, the system common
// and real-time status bytes F1–F6 and F8–FE, an event running past the chunk, or events after
// the end of track. Chunks of other types are skipped.
bool isStandardMidiFile(const uint8_t* data, size_t size);

}  // namespace platform::dmusic
