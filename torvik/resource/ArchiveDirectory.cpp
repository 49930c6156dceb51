// The directory walk over an archive's member headers, and a member's reading chain. The file
// comes from outside: every length is checked against the end of the file before it is used, so
// a damaged archive costs neither unbounded memory nor an endless walk; a member's data is only
// ever read through a window of its own stored size.
#include "resource/ArchiveDirectory.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "resource/ArchiveFormat.h"
#include "torvik/Filters.h"
#include "torvik/Report.h"

namespace {

struct MemberHeader {
    std::string name;
    int32_t dataOffset = 0;
    int32_t unpackedSize = 0;
    int32_t storedSize = 0;
    int32_t flags = 0;
};

// Reads the header at `start`; false when it is damaged. `dataStart` is where its data begins.
bool readHeader(std::istream& file, int64_t start, int64_t end, MemberHeader& header, int64_t& dataStart)
{
    int32_t nameLength;
    if (!readInt32(file, nameLength))
        return false;
    dataStart = start + memberHeaderFixed + int64_t(nameLength);
    if (nameLength < 0 || dataStart > end)
        return false;
    int32_t kept = std::min(nameLength, longestMemberName);
    header.name.resize(kept);
    file.read(header.name.data(), kept);
    if (file.gcount() != kept)
        return false;
    if (nameLength > kept)
        file.seekg(nameLength - kept, std::ios_base::cur);
    return readInt32(file, header.dataOffset) && readInt32(file, header.unpackedSize)
        && readInt32(file, header.storedSize) && readInt32(file, header.flags) && header.storedSize >= 0;
}

}  // namespace

void readArchiveDirectory(std::istream& file, ObjectHashSet& directory)
{
    int64_t position = file.tellg();
    file.seekg(0, std::ios_base::end);
    int64_t end = file.tellg();
    file.seekg(position);
    if (position < 0 || end < 0)
        return;
    while (position < end) {
        MemberHeader header;
        int64_t dataStart;
        if (!readHeader(file, position, end, header, dataStart)) {
            std::string where
                = "Archive directory ends at a damaged member header at byte " + std::to_string(position);
            ReportWarning(0, where.c_str(), 1);
            return;
        }
        directory.put(new ArchiveEntry(String(header.name.c_str()), header.dataOffset, header.unpackedSize,
            header.storedSize, header.flags));
        position = dataStart + header.storedSize;
        file.seekg(position);
    }
}

std::istream* buildMemberChain(
    std::istream* file, const ArchiveEntry& entry, const char* key, std::vector<std::istream*>& layers)
{
    file->seekg(entry.dataOffset);
    std::istream* outermost = new SliceInput(file, entry.storedSize);
    layers.push_back(outermost);
    if (entry.flags & memberEnciphered) {
        outermost = new DecipherInput(outermost, key);
        layers.push_back(outermost);
    }
    if (entry.flags & memberCompressed) {
        outermost = new InflateInput(outermost);
        layers.push_back(outermost);
    }
    return outermost;
}
