// Fuzzes one member's reading chain: the first byte picks the flags and the read size, the rest
// is the stored data. Plain members must come back unchanged and enciphered ones at their
// stored length, in any read size; compressed ones must end without a crash or a negative count.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzSupport.h"
#include "resource/ArchiveDirectory.h"
#include "resource/ArchiveEntry.h"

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
    if (size < 1)
        return 0;
    const int32_t flags = data[0] & 3;
    const int piece = 1 + (data[0] >> 2) * 37;
    std::string stored(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Bytes around the member that it must never hand out.
    std::istringstream file("BEFORE" + stored + "AFTER");
    ArchiveEntry entry(String("m"), 6, 0, static_cast<int32_t>(stored.size()), flags);
    std::vector<std::istream*> layers;
    std::istream* in = buildMemberChain(&file, entry, "fuzzkey", layers);
    std::string out;
    std::vector<char> buffer(piece);
    while (out.size() < (4u << 20)) {
        in->read(buffer.data(), piece);
        std::streamsize got = in->gcount();
        if (got < 0 || got > piece)
            std::abort();
        if (got == 0)
            break;
        out.append(buffer.data(), static_cast<size_t>(got));
    }
    if (flags == 0 && out != stored)
        std::abort();
    if (flags == memberEnciphered && out.size() != stored.size())
        std::abort();
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
        delete *layer;
    return 0;
}
