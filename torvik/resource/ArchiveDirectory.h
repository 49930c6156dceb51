// Reading an archive's directory, and the stream chain that reads one member.
#pragma once

#include <istream>
#include <vector>

#include "resource/ArchiveEntry.h"

// Puts an entry for every member from where `file` stands to its end into `directory` (a later
// member replaces an earlier one of the same name). Damaged headers end the walk: a name length
// that is negative or reaches past the end of the file, a negative stored size, a cut header.
void readArchiveDirectory(std::istream& file, ObjectHashSet& directory);

// Builds the chain that reads `entry` from `file`: a window of its stored bytes, then a decipher
// with `key` and an inflater as its flags ask. Appends every new layer to `layers`, innermost
// first, and answers the outermost one.
std::istream* buildMemberChain(
    std::istream* file, const ArchiveEntry& entry, const char* key, std::vector<std::istream*>& layers);
