// LoadImageA for BMP files, and the same for a BMP file already in memory: the file's bytes are
// checked header by header and its pixels decoded into a new GDI bitmap (32-bit 0x00RRGGBB, top
// row first), which memory device contexts select and BitBlt converts to any surface's format.
// Stands on the BMP decoder.
#include "gdi/BmpDecode.h"
#include "gdi/Objects.h"
#include "host/Fault.h"

#include <fstream>
#include <new>

namespace {

// No BMP of the largest picture the decoder takes comes near this; anything larger is not read.
constexpr std::streamoff kMaxFileBytes = std::streamoff(512) << 20;

bool readWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxFileBytes)
        return false;
    in.seekg(0);
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    return in.gcount() == size;
}

// The decoded picture of a BMP file image as a new GDI bitmap; null when it is not one.
HBITMAP decodeImage(const uint8_t* data, size_t size)
{
    using namespace platform::gdi;
    BmpLayout layout;
    if (!readBmpLayout(data, size, layout))
        return nullptr;
    HBITMAP handle = createBitmap(layout.width, layout.height);
    if (!handle)
        return nullptr;
    if (!decodeBmpPixels(layout, data, bitmapOf(handle)->pixels.data())) {
        DeleteObject(handle);
        return nullptr;
    }
    return handle;
}

}  // namespace

HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int, int, UINT flags)
{
    if (platform::fault::take("LoadImageA") != S_OK)
        return nullptr;
    // There are no resources to load from: only files.
    if (type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) || !name)
        return nullptr;
    std::vector<uint8_t> file;
    if (!readWholeFile(name, file))
        return nullptr;
    return decodeImage(file.data(), file.size());
}

HBITMAP LoadBitmapFromMemory(const void* data, DWORD size)
{
    if (platform::fault::take("LoadImageA") != S_OK || !data)
        return nullptr;
    return decodeImage(static_cast<const uint8_t*>(data), size);
}
