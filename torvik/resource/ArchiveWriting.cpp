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
    if (!out_)
        return noOutputStream;
    ArchiveEntry probe{String(name)};
    if (directory_.contains(&probe))
        return nameAlreadyAdded;
    if (out_->fail()) {
        reportMember(noOutputStream, "The archive cannot be written: member lost:", name);
        return noOutputStream;
    }
    if (size < 0 || (size > 0 && !source)) {
        reportMember(sourceEndedEarly, "No source for the archive member", name);
        return sourceEndedEarly;
    }
    std::streamoff start = out_->tellp();
    std::streamoff dataOffset = start + memberHeaderFixed + std::streamoff(std::strlen(name));
    if (start < 0 || dataOffset > INT32_MAX) {
        reportMember(noOutputStream, "The archive cannot hold the member", name);
        return noOutputStream;
    }
    int32_t flags = (compression_ ? memberCompressed : 0) | (key_.length() > 0 ? memberEnciphered : 0);
    auto* entry = new ArchiveEntry(String(name), static_cast<int32_t>(dataOffset), size, size, flags);
    directory_.put(entry);

    out_->seekp(dataOffset);
    int copied = copyMember(source, size, flags);
    if (copied < size) {
        reportMember(sourceEndedEarly, "The source ended before the archive member did", name);
        dropMember(entry, start, copied > 0 || (flags & memberCompressed));
        return sourceEndedEarly;
    }
    std::streamoff end = out_->tellp();
    if (out_->fail() || end < dataOffset || end > INT32_MAX) {
        reportMember(noOutputStream, "Writing the archive failed: member lost:", name);
        directory_.remove(entry);
        return noOutputStream;
    }
    entry->storedSize = static_cast<int32_t>(end - dataOffset);
    writeHeader(*entry, name, start);
    out_->seekp(end);
    out_->flush();
    if (out_->fail()) {
        reportMember(noOutputStream, "Writing the archive failed: member lost:", name);
        directory_.remove(entry);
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
    std::ostream* chain = out_;
    if (flags & memberEnciphered) {
        encipher = std::make_unique<EncipherOutput>(chain, key_.c_str());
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
    out_->seekp(start);
    writeInt32(*out_, nameLength);
    out_->write(name, nameLength);
    writeInt32(*out_, entry.dataOffset);
    writeInt32(*out_, entry.unpackedSize);
    writeInt32(*out_, entry.storedSize);
    writeInt32(*out_, entry.flags);
}

// Takes a member whose source ended early back out of the directory and the file, so the
// archive stays readable: the file is cut back to where the member began. An output that is
// not a file of known name cannot be cut; the bytes written there become a padding member of
// empty name instead, which keeps a reader's walk in step.
void ResourceArchive::dropMember(ArchiveEntry* entry, std::streamoff start, bool wroteData)
{
    directory_.remove(entry);
    std::streamoff reached = out_->tellp();
    out_->seekp(start);
    out_->flush();
    if (!wroteData || reached <= start)
        return;
    if (namedFile_) {
        std::error_code failed;
        std::filesystem::resize_file(name_.c_str(), static_cast<uintmax_t>(start), failed);
        if (!failed)
            return;
    }
    ArchiveEntry padding(String(""), static_cast<int32_t>(start + memberHeaderFixed), 0,
        static_cast<int32_t>(reached - start - memberHeaderFixed), 0);
    padding.unpackedSize = padding.storedSize;
    writeHeader(padding, "", start);
    out_->seekp(reached);
    out_->flush();
}
