// probe: what the machine offers, before any console. GetDXVersion tells the DirectX level and
// the platform; createDXEnum writes dxenum.bin, a tree of chunks (tag, size, payload, children;
// 32-bit little-endian) describing every display driver, sound device and input device. This
// program reads the tree back and counts the chunks of each kind.
#include <torvik/torvik.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

static uint32_t word(const std::vector<unsigned char>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

int main()
{
    // [probe]
    unsigned long version = 0, platform = 0;
    GetDXVersion(&version, &platform);
    std::printf("probe: DirectX version 0x%lx, platform %lu\n", version, platform);
    createDXEnum();  // writes dxenum.bin into the current directory
    // [probe]

    std::ifstream in("dxenum.bin", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 8) {
        std::printf("probe: no dxenum.bin\n");
        return 1;
    }
    std::printf("probe: dxenum.bin: %zu bytes, root chunk 0x%x\n", bytes.size(), word(bytes, 0));
    // The root's children follow its 8-byte header; their own children nest inside them.
    std::map<uint32_t, int> kinds;
    for (size_t at = 8; at + 8 <= bytes.size();) {
        uint32_t size = word(bytes, at + 4);
        if (size < 8 || at + size > bytes.size())
            break;
        ++kinds[word(bytes, at)];
        at += size;
    }
    std::printf("probe: display drivers: %d, sound devices: %d, input devices: %d\n", kinds[0x2480],
        kinds[0x2482], kinds[0x2483]);
    return 0;
}
