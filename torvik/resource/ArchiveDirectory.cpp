// The directory walk over an archive's member headers, and a member's reading chain. The file
// comes from outside: every length is checked against the end of the file before it is used, so
// a damaged archive costs neither unbounded memory nor an endless walk; the headers are read
// through one large window of the file, and a member's data only ever through a window of its
// own stored size.
#include "resource/ArchiveDirectory.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/endian.h"
#include "resource/ArchiveFormat.h"
#include "torvik/Filters.h"
#include "torvik/Report.h"

namespace {

class HeaderWindow {
public:
    HeaderWindow(std::istream& source, int64_t fileEnd)
        : file(source)
        , end(fileEnd)
        , bytes(windowSize)
    {
    }

    // The `count` bytes at `position`, or null when the file ends (or fails) before them.
    const uint8_t* at(int64_t position, int64_t count)
    {
        if (position < 0 || count < 0 || count > end - position || count > windowSize)
            return nullptr;
        if (position < start || position + count > start + filled) {
            file.clear();
            file.seekg(position);
            file.read(reinterpret_cast<char*>(bytes.data()), std::min<int64_t>(windowSize, end - position));
            start = position;
            filled = file.gcount();
            if (count > filled)
                return nullptr;
        }
        return bytes.data() + (position - start);
    }

private:
    static constexpr int64_t windowSize = 256 << 10;

    std::istream& file;
    const int64_t end;
    std::vector<uint8_t> bytes;
    int64_t start = 0;
    int64_t filled = 0;
};

int32_t int32At(const uint8_t* at) { return static_cast<int32_t>(platform::le::get32(at)); }

// The entry of the header at `start`, built straight from the window's bytes; null when the
// header is damaged. `dataStart` is where its data begins.
ArchiveEntry* readEntry(HeaderWindow& window, int64_t start, int64_t& dataStart)
{
    const uint8_t* length = window.at(start, 4);
    if (!length)
        return nullptr;
    int32_t nameLength = int32At(length);
    if (nameLength < 0)
        return nullptr;
    dataStart = start + memberHeaderFixed + int64_t(nameLength);
    const uint8_t* fields = window.at(start + 4 + int64_t(nameLength), 16);
    if (!fields)
        return nullptr;
    int32_t dataOffset = int32At(fields);
    int32_t unpackedSize = int32At(fields + 4);
    int32_t storedSize = int32At(fields + 8);
    int32_t flags = int32At(fields + 12);
    if (storedSize < 0)
        return nullptr;
    // The fields were copied out first: reaching the name may move the window.
    int32_t kept = std::min(nameLength, longestMemberName);
    const uint8_t* name = window.at(start + 4, kept);
    if (!name)
        return nullptr;
    return new ArchiveEntry(
        reinterpret_cast<const char*>(name), kept, dataOffset, unpackedSize, storedSize, flags);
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
    // The entries are gathered first so that the directory is sized once for all of them. Every
    // one stands for at least a whole header of the file, so the file's size bounds their number.
    std::vector<ArchiveEntry*> entries;
    HeaderWindow window(file, end);
    while (position < end) {
        int64_t dataStart;
        ArchiveEntry* entry = readEntry(window, position, dataStart);
        if (!entry) {
            std::string where
                = "Archive directory ends at a damaged member header at byte " + std::to_string(position);
            ReportWarning(0, where.c_str(), 1);
            break;
        }
        position = dataStart + entry->storedSize;
        entries.push_back(entry);
    }
    directory.reserve(directory.count() + static_cast<int>(entries.size()));
    for (ArchiveEntry* entry : entries)
        directory.put(entry);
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
