// ResourceStream in its three modes: opening loose files and archive members as stream chains,
// handing them out and taking them back, sizes, settings, and the three factories.
#include "resource/ResourceArchive.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "core/ReportReason.h"
#include "core/Tracking.h"
#include "resource/ArchiveDirectory.h"
#include "resource/ArchiveEntry.h"
#include "torvik/Report.h"

namespace {

// Serves resources by name, from loose files or from the members of an archive, and holds the
// output of an archive being written. In reading mode the constructor loads the directory once;
// later lookups go through it, and opening a member opens the archive file again and stacks the
// stream layers on it. Streams handed out are recorded in openMembers under their address, which
// is how close finds them again. While an output is set, open answers null for every name.
const char* const defaultName = "Default";

const char* orEmpty(const char* text) { return text ? text : ""; }

// Plain files only: a directory opens on this system but reads nothing.
bool isReadableFile(const char* path)
{
    // A path that cannot be examined counts as no directory, so a missing file passes here;
    // callers test the opened stream first.
    std::error_code ignored;
    return !std::filesystem::is_directory(path, ignored);
}

}  // namespace

// A failure does not stop construction: it is reported and kept in status, so a caller has to ask
// getStatus.
ResourceArchive::ResourceArchive(Mode mode, const char* name, std::ostream* out, bool namedFile)
    : output(out)
    , archiveName(name)
    , directory(mode != Mode::looseFiles)
    , looseFiles(mode == Mode::looseFiles)
    , namedArchiveFile(namedFile)
{
    if (mode == Mode::writing && output && output->fail()) {
        // The file's own open just failed (a named archive): its error says why.
        int error = errno;
        // errno counts only for a file the factory opened itself; with a caller's stream it could
        // be left over from something unrelated.
        std::string why
            = namedArchiveFile && error ? std::generic_category().message(error) : "the stream has failed";
        ReportError(-1,
            (std::string("Cannot create the resource archive ") + archiveName.c_str() + ": " + why).c_str());
        status = -1;
    }
    if (mode != Mode::reading)
        return;
    std::ifstream file(archiveName.c_str(), std::ios_base::in | std::ios_base::binary);
    if (!file.good() || !isReadableFile(archiveName.c_str())) {
        std::string why = fileProblem(archiveName.c_str());
        ReportError(-1,
            (std::string("Cannot open the resource archive ") + archiveName.c_str() + ": "
                + (why.empty() ? "it cannot be read" : why))
                .c_str());
        status = -1;
        return;
    }
    // Only the entries outlast the constructor; this handle closes when it returns.
    readArchiveDirectory(file, directory);
    ReportInfo((std::string("Resource archive ") + archiveName.c_str() + ": "
                   + std::to_string(directory.count()) + " members")
                   .c_str(),
        2);
}

ResourceArchive::~ResourceArchive()
{
    // Open member chains go before the output, which closes the archive file.
    openMembers.clearElements();
    // A stream passed to the writing factory is owned here too, so its caller must not delete it.
    delete output;
}

int ResourceArchive::release()
{
    // The object may be gone after this, so nothing below touches a member.
    if (unregisterInterface(this) == 0)
        delete this;
    return 0;
}

const char* ResourceArchive::getTypeName() { return "ResourceStream"; }

std::istream* ResourceArchive::open(const char* name)
{
    if (output)
        return nullptr;
    return looseFiles ? openLooseFile(orEmpty(name)) : openMember(orEmpty(name));
}

std::istream* ResourceArchive::openLooseFile(const char* name)
{
    auto* file = new std::ifstream(name, std::ios_base::in | std::ios_base::binary);
    if (!file->good() || !isReadableFile(name)) {
        delete file;
        return nullptr;
    }
    // The file is both the address that close looks up and the only layer.
    auto* member = new OpenMember(file);
    member->hold(file);
    openMembers.put(member);
    return file;
}

std::istream* ResourceArchive::openMember(const char* name)
{
    ArchiveEntry probe{String(name)};
    auto* entry = static_cast<ArchiveEntry*>(directory.find(&probe));
    if (!entry)
        return nullptr;
    // Every member gets a file handle of its own, so members read side by side never move each
    // other's position.
    auto* file = new std::ifstream(archiveName.c_str(), std::ios_base::in | std::ios_base::binary);
    if (!file->good()) {
        delete file;
        return nullptr;
    }
    // The file must lead the list, because buildMemberChain appends only the layers it adds.
    std::vector<std::istream*> layers{file};
    std::istream* outermost = buildMemberChain(file, *entry, keyText.c_str(), layers);
    auto* member = new OpenMember(outermost);
    // The record takes over the file as well as the filters, so the outermost address is enough to
    // give up the whole chain.
    for (std::istream* layer : layers)
        member->hold(layer);
    openMembers.put(member);
    return outermost;
}

// Null or an address not on record answers 0 and changes nothing.
int ResourceArchive::close(std::istream* stream)
{
    PointerKey probe(static_cast<const void*>(stream));
    Object* member = stream ? openMembers.find(&probe) : nullptr;
    if (!member)
        return 0;
    openMembers.remove(member);
    return 1;
}

char* ResourceArchive::read(const char* name, char* buffer, int size)
{
    // With -1 the buffer must have room for the whole resource; no terminator is added. A missing
    // name leaves size at -1, but open then answers null before it is used.
    if (size == -1)
        size = getSize(name);
    std::istream* stream = open(name);
    if (!stream)
        return nullptr;
    if (buffer && size > 0)
        stream->read(buffer, size);
    close(stream);
    return buffer;
}

int ResourceArchive::getSize(const char* name)
{
    name = orEmpty(name);
    if (looseFiles) {
        std::ifstream file(name, std::ios_base::in | std::ios_base::binary);
        if (!file.good() || !isReadableFile(name))
            return -1;
        file.seekg(0, std::ios_base::end);
        std::streamoff length = file.tellg();
        return length < 0 ? -1 : static_cast<int>(std::min<std::streamoff>(length, INT_MAX));
    }
    // This lookup also works while writing, as addMember puts its entries into the same directory.
    ArchiveEntry probe{String(name)};
    auto* entry = static_cast<ArchiveEntry*>(directory.find(&probe));
    return entry ? entry->unpackedSize : -1;
}

// Each addMember looks at this setting afresh, so a change touches only later members; their
// header flags record the choice.
int ResourceArchive::setCompression(int on)
{
    compression = on;
    return 0;
}

// Null or empty text turns enciphering off for members added later. When reading, a member gets
// the key in force at the time it is opened.
int ResourceArchive::setKey(const char* key)
{
    keyText = String(orEmpty(key));
    return 0;
}

int ResourceArchive::getStatus() { return status; }

ResourceStream* newResourceStream()
{
    auto* stream
        = new (std::nothrow) ResourceArchive(ResourceArchive::Mode::looseFiles, defaultName, nullptr, false);
    registerInterface(stream);
    return stream;
}

ResourceStream* newResourceStream(std::ofstream* out)
{
    // The name is only a placeholder here, so namedFile is false and dropMember pads an abandoned
    // member instead of cutting a file.
    auto* stream
        = new (std::nothrow) ResourceArchive(ResourceArchive::Mode::writing, defaultName, out, false);
    registerInterface(stream);
    return stream;
}

ResourceStream* newResourceStream(const char* fileName, int create)
{
    fileName = orEmpty(fileName);
    ResourceArchive* stream;
    if (create) {
        // Cleared so that the constructor can put a nonzero errno down to this open.
        errno = 0;
        auto* out
            = new std::ofstream(fileName, std::ios_base::out | std::ios_base::binary | std::ios_base::trunc);
        stream = new (std::nothrow) ResourceArchive(ResourceArchive::Mode::writing, fileName, out, true);
        // The archive's destructor normally deletes out; with no archive it has to happen here.
        if (!stream)
            delete out;
    } else {
        stream = new (std::nothrow) ResourceArchive(ResourceArchive::Mode::reading, fileName, nullptr, false);
    }
    registerInterface(stream);
    return stream;
}
