// Fuzzes the archive directory reader, and every member it finds through its reading chain:
// whatever the bytes, the walk ends, memory stays bounded, and no member yields more than its
// stored bytes (before inflating).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzSupport.h"
#include "resource/ArchiveDirectory.h"
#include "resource/ArchiveEntry.h"

namespace {

// Reads what a member yields, up to `limit` bytes.
size_t drain(std::istream* in, size_t limit)
{
    char buffer[4096];
    size_t total = 0;
    while (total < limit) {
        in->read(buffer, sizeof buffer);
        if (in->gcount() == 0)
            break;
        total += static_cast<size_t>(in->gcount());
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Damaged members are logged to torvik.log in the current directory: keep it out of the tree.
    fuzzsupport::enterScratchDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int runs = 0;
    if (++runs % 1000 == 0)
        std::filesystem::remove("torvik.log");
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    ObjectHashSet directory(true);
    readArchiveDirectory(file, directory);
    if (directory.count() > static_cast<int>(size / 20) + 1)
        std::abort();
    for (int i = 0; i < directory.count(); ++i) {
        auto* entry = static_cast<ArchiveEntry*>(directory.get(i));
        std::istringstream member(std::string(reinterpret_cast<const char*>(data), size));
        std::vector<std::istream*> layers;
        std::istream* outermost = buildMemberChain(&member, *entry, "fuzzkey", layers);
        size_t got = drain(outermost, 1 << 20);
        if (!(entry->flags & memberCompressed) && got > static_cast<size_t>(entry->storedSize))
            std::abort();
        for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
            delete *layer;
    }
    return 0;
}
