// The one implementation of ResourceStream, in the mode fixed at creation: loose files, reading
// an archive, or writing one.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "torvik/Collection.h"
#include "torvik/ResourceStream.h"
#include "torvik/String.h"

class ArchiveEntry;

class ResourceArchive : public ResourceStream {
public:
    enum class Mode { looseFiles, reading, writing };

    // `out` (writing only, may be null) is taken over; `name` is the archive file's name, or
    // "Default". `namedFile` says that `name` is the file `out` writes.
    ResourceArchive(Mode mode, const char* name, std::ostream* out, bool namedFile);
    virtual ~ResourceArchive();

    int release() override;
    const char* getTypeName() override;
    std::istream* open(const char* name) override;
    int close(std::istream* stream) override;
    char* read(const char* name, char* buffer, int size) override;
    int getSize(const char* name) override;
    int addMember(const char* name, std::istream* source, int size) override;
    int addMember(const char* name, const char* data, int size) override;
    int setCompression(int on) override;
    int setKey(const char* key) override;
    int getStatus() override;

private:
    std::istream* openLooseFile(const char* name);
    std::istream* openMember(const char* name);
    int copyMember(std::istream* source, int size, int32_t flags);
    void dropMember(ArchiveEntry* entry, std::streamoff start, bool wroteData);
    void writeHeader(const ArchiveEntry& entry, const char* name, std::streamoff start);

    std::ostream* output;
    int status = 0;
    int compression = 0;
    String archiveName;
    ObjectHashSet directory;
    ObjectHashSet openMembers{true};
    int looseFiles;
    String keyText;
    bool namedArchiveFile;
};
