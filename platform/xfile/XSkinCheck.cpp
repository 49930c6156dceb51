// Skin weights checked against their mesh once a file is parsed: each SkinWeights child of a
// Mesh names as many weights as vertex indices, and every index is one of the mesh's vertices.
// A reader that trusts them writes weights outside its vertices, so such a file is refused as
// corrupt. Stands on the layout of both objects by their templates.
#include "xfile/XModel.h"

#include <cstring>

namespace platform::xfile {

namespace {

// The identifier of the SkinWeights template of the format.
constexpr GUID skinWeightsId = {0x6F0D123B, 0xBAD2, 0x4167, {0xA0, 0xD0, 0x80, 0x22, 0x4F, 0x25, 0xFA, 0xBB}};

bool isA(const DataObject& object, const GUID& id) { return object.type && object.type->id == id; }

const DataObject::Span* spanOf(const DataObject& object, const char* member)
{
    for (const DataObject::Span& span : object.spans)
        if (span.member == member)
            return &span;
    return nullptr;
}

std::uint32_t dwordAt(const DataObject& object, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, object.data.data() + offset, 4);
    return value;
}

HRESULT checkSkin(DataObject& skin, std::uint32_t vertices, const Templates& templates)
{
    if (const HRESULT result = layOut(skin, templates); result != DXFILE_OK)
        return result;
    const DataObject::Span* count = spanOf(skin, "nWeights");
    const DataObject::Span* indices = spanOf(skin, "vertexIndices");
    const DataObject::Span* weights = spanOf(skin, "weights");
    if (!count || !indices || !weights || count->size != 4)
        return DXFILEERR_BADFILE;
    const std::uint32_t n = dwordAt(skin, count->offset);
    if (indices->size != std::size_t(n) * 4 || weights->size != std::size_t(n) * 4)
        return DXFILEERR_BADFILE;
    for (std::uint32_t i = 0; i < n; ++i)
        if (dwordAt(skin, indices->offset + i * 4) >= vertices)
            return DXFILEERR_BADFILE;
    return DXFILE_OK;
}

// The parser bounds the nesting, and the walk follows no references.
HRESULT checkObject(DataObject& object, const Templates& templates)
{
    const bool mesh = isA(object, TID_D3DRMMesh);
    std::uint32_t vertices = 0;
    for (Child& child : object.children) {
        if (!child.object)
            continue;
        if (mesh && isA(*child.object, skinWeightsId)) {
            // A mesh that does not lay out is refused by its own data when it is read.
            if (layOut(object, templates) != DXFILE_OK)
                return DXFILE_OK;
            if (const DataObject::Span* span = spanOf(object, "nVertices"); span && span->size == 4)
                vertices = dwordAt(object, span->offset);
            if (const HRESULT result = checkSkin(*child.object, vertices, templates); result != DXFILE_OK)
                return result;
        }
        if (const HRESULT result = checkObject(*child.object, templates); result != DXFILE_OK)
            return result;
    }
    return DXFILE_OK;
}

}  // namespace

HRESULT checkSkins(File& file)
{
    for (const auto& object : file.objects)
        if (const HRESULT result = checkObject(*object, file.templates); result != DXFILE_OK)
            return result;
    return DXFILE_OK;
}

}  // namespace platform::xfile
