// Appending members to an archive: the data first, through the deflate and encipher layers,
// then the header in front of it. The output is flushed after every member, so the file on disk
// is a complete archive after each successful addMember, whatever becomes of this object later.
#include "resource/ResourceArchive.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "resource/ArchiveEntry.h"
#include "resource/ArchiveFormat.h"
#include "torvik/Filters.h"
#include "torvik/Report.h"

namespace {

constexpr int noOutputStream = -1117;
constexpr int nameAlreadyAdded = -1118;
constexpr int sourceEndedEarly = -1119;
constexpr int copyBlock = 1024;

void reportMember(int code, const char* what, const char* name)
{
    ReportError(code, (std::string(what) + " \"" + name + "\"").c_str());
}

}  // namespace

int ResourceArchive::addMember(const char* name, const char* data, int size)
{
    MemoryInput input(data, size);
    return addMember(name, static_cast<std::istream*>(&input), size);
}

int ResourceArchive::addMember(const char* name, std::istream* source, int size)
{
    name = name ? name : "";
    if (!output)
        return noOutputStream;
    ArchiveEntry probe{String(name)};
    if (directory.contains(&probe))
        return nameAlreadyAdded;
    if (output->fail()) {
        reportMember(noOutputStream, "The archive cannot be written: member lost:", name);
        return noOutputStream;
    }
    if (size < 0 || (size > 0 && !source)) {
        reportMember(sourceEndedEarly, "No source for the archive member", name);
        return sourceEndedEarly;
    }
    std::streamoff start = output->tellp();
    std::streamoff dataOffset = start + memberHeaderFixed + std::streamoff(std::strlen(name));
    if (start < 0 || dataOffset > INT32_MAX) {
        reportMember(noOutputStream, "The archive cannot hold the member", name);
        return noOutputStream;
    }
    int32_t flags = (compression ? memberCompressed : 0) | (keyText.length() > 0 ? memberEnciphered : 0);
    auto* entry = new ArchiveEntry(String(name), static_cast<int32_t>(dataOffset), size, size, flags);
    directory.put(entry);

    output->seekp(dataOffset);
    int copied = copyMember(source, size, flags);
    if (copied < size) {
        reportMember(sourceEndedEarly, "The source ended before the archive member did", name);
        dropMember(entry, start, copied > 0 || (flags & memberCompressed));
        return sourceEndedEarly;
    }
    std::streamoff end = output->tellp();
    if (output->fail() || end < dataOffset || end > INT32_MAX) {
        reportMember(noOutputStream, "Writing the archive failed: member lost:", name);
        directory.remove(entry);
        return noOutputStream;
    }
    entry->storedSize = static_cast<int32_t>(end - dataOffset);
    writeHeader(*entry, name, start);
    output->seekp(end);
    output->flush();
    if (output->fail()) {
        reportMember(noOutputStream, "Writing the archive failed: member lost:", name);
        directory.remove(entry);
        return noOutputStream;
    }
    return 0;
}

// Copies up to `size` bytes of `source` into the output through the layers `flags` ask for;
// answers the count copied, short when the source ended first. The layers are finished before
// it returns.
int ResourceArchive::copyMember(std::istream* source, int size, int32_t flags)
{
    std::unique_ptr<EncipherOutput> encipher;
    std::unique_ptr<DeflateOutput> deflate;
    std::ostream* chain = output;
    if (flags & memberEnciphered) {
        encipher = std::make_unique<EncipherOutput>(chain, keyText.c_str());
        chain = encipher.get();
    }
    if (flags & memberCompressed) {
        deflate = std::make_unique<DeflateOutput>(chain);
        chain = deflate.get();
    }
    char block[copyBlock];
    int copied = 0;
    while (copied < size) {
        int wanted = std::min(copyBlock, size - copied);
        source->read(block, wanted);
        int got = static_cast<int>(source->gcount());
        if (got > 0)
            chain->write(block, got);
        copied += got;
        if (got < wanted)
            break;
    }
    // The deflate layer flushes its end into the encipher layer, which then writes its tail.
    deflate.reset();
    encipher.reset();
    return copied;
}

void ResourceArchive::writeHeader(const ArchiveEntry& entry, const char* name, std::streamoff start)
{
    int32_t nameLength = static_cast<int32_t>(std::strlen(name));
    output->seekp(start);
    writeInt32(*output, nameLength);
    output->write(name, nameLength);
    writeInt32(*output, entry.dataOffset);
    writeInt32(*output, entry.unpackedSize);
    writeInt32(*output, entry.storedSize);
    writeInt32(*output, entry.flags);
}

// Takes a member whose source ended early back out of the directory and the file, so the
// archive stays readable: the file is cut back to where the member began. An output that is
// not a file of known name cannot be cut; the bytes written there become a padding member of
// empty name instead, which keeps a reader's walk in step.
void ResourceArchive::dropMember(ArchiveEntry* entry, std::streamoff start, bool wroteData)
{
    directory.remove(entry);
    std::streamoff reached = output->tellp();
    output->seekp(start);
    output->flush();
    if (!wroteData || reached <= start)
        return;
    if (namedArchiveFile) {
        std::error_code failed;
        std::filesystem::resize_file(archiveName.c_str(), static_cast<uintmax_t>(start), failed);
        if (!failed)
            return;
    }
    ArchiveEntry padding(String(""), static_cast<int32_t>(start + memberHeaderFixed), 0,
        static_cast<int32_t>(reached - start - memberHeaderFixed), 0);
    padding.unpackedSize = padding.storedSize;
    writeHeader(padding, "", start);
    output->seekp(reached);
    output->flush();
}
