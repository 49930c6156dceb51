// Fuzzes the X file parser: the bytes are a file in memory, parsed with the standard templates;
// every data object is laid out, every child walked and every reference resolved (to a bounded
// depth). The parser must answer with objects or a result, never crash, overrun or hang.
#include <cstddef>
#include <cstdint>

#include "platform/xfile.h"

namespace {

void walk(IDirectXFileData* data, int depth)
{
    DWORD size = 0;
    void* bytes = nullptr;
    const GUID* type = nullptr;
    data->GetType(&type);
    if (data->GetData(nullptr, &size, &bytes) == DXFILE_OK && size > 0) {
        // Touch the first and last byte, so that a wrong size shows.
        volatile std::uint8_t edge = static_cast<std::uint8_t*>(bytes)[0];
        edge = static_cast<std::uint8_t*>(bytes)[size - 1];
        (void)edge;
    }
    char name[64];
    DWORD length = sizeof name;
    data->GetName(name, &length);
    if (depth > 16)
        return;
    IDirectXFileObject* child = nullptr;
    while (data->GetNextObject(&child) == DXFILE_OK) {
        IDirectXFileData* inner = nullptr;
        IDirectXFileDataReference* reference = nullptr;
        if (child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&inner)) == S_OK) {
            walk(inner, depth + 1);
            inner->Release();
        } else if (child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&reference))
            == S_OK) {
            IDirectXFileData* target = nullptr;
            if (reference->Resolve(&target) == DXFILE_OK) {
                walk(target, depth + 4);
                target->Release();
            }
            reference->Release();
        }
        child->Release();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IDirectXFile* parser = nullptr;
    if (DirectXFileCreate(&parser) != DXFILE_OK)
        return 0;
    parser->RegisterTemplates(const_cast<char*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES);
    DXFILELOADMEMORY memory{const_cast<uint8_t*>(data), static_cast<DWORD>(size)};
    IDirectXFileEnumObject* enumerator = nullptr;
    if (parser->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &enumerator) == DXFILE_OK) {
        IDirectXFileData* object = nullptr;
        while (enumerator->GetNextDataObject(&object) == DXFILE_OK) {
            walk(object, 0);
            object->Release();
        }
        enumerator->Release();
    }
    parser->Release();
    return 0;
}
