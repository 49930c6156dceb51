// Field-by-field serialisation of the records "dxenum.bin" stores (see DXRecords.h).
#include "core/DXRecords.h"

#include "platform/endian.h"

#include <cstddef>
#include <cstring>

namespace {

// Collects one record's bytes in call order. There is no seeking or padding, so the order of the
// calls fixes each field's offset, and every multi-byte number goes through the little-endian
// helpers.
class Record {
public:
    explicit Record(size_t size) { bytes.reserve(size); }

    void u16(uint16_t value) { platform::le::append16(bytes, value); }
    void u32(uint32_t value) { platform::le::append32(bytes, value); }
    // Takes 16 bytes: 4 + 2 + 2 for the three numbers, then 8 from Data4, which is a byte array
    // and so has no byte order to convert.
    void guid(const GUID& id)
    {
        u32(id.Data1);
        u16(id.Data2);
        u16(id.Data3);
        bytes.insert(bytes.end(), id.Data4, id.Data4 + 8);
    }
    // Copies the whole field, including whatever follows the terminator, so that the fields after
    // it stay at fixed offsets.
    void text(const char* field, size_t size) { bytes.insert(bytes.end(), field, field + size); }
    void colorKey(const DDCOLORKEY& key)
    {
        u32(key.dwColorSpaceLowValue);
        u32(key.dwColorSpaceHighValue);
    }
    // A record whose fields are all 32-bit words, in declaration order.
    template <class AllWords> void words(const AllWords& record)
    {
        // Rejects at compile time a type that couldn't be cut into whole 32-bit words, such as one
        // widened by a 64-bit pointer.
        static_assert(sizeof(AllWords) % 4 == 0 && alignof(AllWords) == 4);
        DWORD word;
        for (size_t at = 0; at < sizeof(AllWords); at += 4) {
            // Copying through memcpy reads the word without breaking the aliasing rules, whatever
            // the field's declared type.
            std::memcpy(&word, reinterpret_cast<const char*>(&record) + at, 4);
            u32(word);
        }
    }
    // Moves the buffer out, so it must be the last call on a Record.
    std::vector<uint8_t> take() { return std::move(bytes); }

private:
    std::vector<uint8_t> bytes;
};

// A record of nothing but 32-bit words, `size` bytes on the platform as here.
template <size_t size, class AllWords> std::vector<uint8_t> wordRecord(const AllWords& fields)
{
    // Ties the native structure to the size stored in the file, so a header with a different
    // layout stops the build instead of changing the format.
    static_assert(sizeof(AllWords) == size);
    Record record(size);
    record.words(fields);
    return record.take();
}

}  // namespace

std::vector<uint8_t> recordOf(const DDCAPS& caps) { return wordRecord<380>(caps); }

std::vector<uint8_t> recordOf(const DDSURFACEDESC2& desc)
{
    // Written field by field because lpSurface is a pointer, whose native width can vary. The sum
    // is ten words (40), four colour keys (32), the pixel format (32), the capabilities (16) and
    // the texture stage (4), which makes 124.
    Record record(124);
    record.u32(desc.dwSize);
    record.u32(desc.dwFlags);
    record.u32(desc.dwHeight);
    record.u32(desc.dwWidth);
    record.u32(static_cast<uint32_t>(desc.lPitch));
    record.u32(desc.dwBackBufferCount);
    record.u32(desc.dwMipMapCount);
    record.u32(desc.dwAlphaBitDepth);
    record.u32(desc.dwReserved);
    record.u32(0);  // lpSurface: a pointer of the process that wrote the file means nothing in it
    record.colorKey(desc.ddckCKDestOverlay);
    record.colorKey(desc.ddckCKDestBlt);
    record.colorKey(desc.ddckCKSrcOverlay);
    record.colorKey(desc.ddckCKSrcBlt);
    record.words(desc.ddpfPixelFormat);
    record.words(desc.ddsCaps);
    record.u32(desc.dwTextureStage);
    return record.take();
}

std::vector<uint8_t> recordOf(const DSCAPS& caps) { return wordRecord<96>(caps); }

std::vector<uint8_t> recordOf(const DIDEVICEINSTANCEA& instance)
{
    // 4 + 16 + 16 + 4 bytes, two names of 260, then 16 + 2 + 2, which makes 580.
    Record record(580);
    record.u32(instance.dwSize);
    record.guid(instance.guidInstance);
    record.guid(instance.guidProduct);
    record.u32(instance.dwDevType);
    record.text(instance.tszInstanceName, sizeof instance.tszInstanceName);
    record.text(instance.tszProductName, sizeof instance.tszProductName);
    record.guid(instance.guidFFDriver);
    record.u16(instance.wUsagePage);
    record.u16(instance.wUsage);
    return record.take();
}

std::vector<uint8_t> recordOf(const DIDEVCAPS& caps) { return wordRecord<44>(caps); }

std::vector<uint8_t> recordOf(const D3DDEVICEDESC& desc)
{
    static_assert(sizeof(D3DDEVICEDESC) == 252);
    Record record(252);
    // 62 words up to the two 16-bit counts of texture stages that end the record.
    constexpr size_t wordBytes = offsetof(D3DDEVICEDESC, wMaxTextureBlendStages);
    static_assert(wordBytes == 248);
    DWORD word;
    for (size_t at = 0; at < wordBytes; at += 4) {
        std::memcpy(&word, reinterpret_cast<const char*>(&desc) + at, 4);
        record.u32(word);
    }
    // These two are appended as separate 16-bit numbers. Read together as one 32-bit word, they
    // would change places on a big-endian host.
    record.u16(desc.wMaxTextureBlendStages);
    record.u16(desc.wMaxSimultaneousTextures);
    return record.take();
}
