// loadXFile: walks the data objects of an X file in file order as a tree of nodes (a referenced
// object becomes a node under the one that refers to it), reads each node's data, then its
// children, then finishes it: materials and meshes go into the builder where they are defined
// (not again where they are referred to, directly or inside a referenced frame), meshes with
// their texture coordinates, material names and inner matrices, and the one builder is
// finalised into one mesh. Stands on the X file parser stand-in, the mesh builder and the
// texture cache.
#include "gfx3d/MeshBuilderImpl.h"
#include "platform/xfile.h"
#include "torvik/Mesh.h"
#include "torvik/Report.h"
#include "torvik/Texture.h"
#include "torvik/XFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Reference chains deeper than this (a frame that refers to itself) are refused.
constexpr int maxDepth = 64;
// As is a file whose references make more nodes than this.
constexpr std::size_t maxNodes = 1u << 20;

struct XLoadContext {
    MeshBuilderImpl* builder;
    Matrix3D placement;
    TextureCache* cache;
    int smooth;
    int unnamedMaterials = 0;
    std::size_t nodes = 0;
    // The builder's materials by name, which the load keeps unique.
    std::unordered_map<std::string, std::size_t> materialsByName;
};

enum class XKind { Mesh, Normals, MaterialList, Material, TextureCoords, TextureName, Matrix, Other };

struct XNode {
    XKind kind = XKind::Other;
    IDirectXFileData* data = nullptr;
    std::vector<std::unique_ptr<XNode>> children;
    std::string name;
    XLoadContext* context = nullptr;
    bool reference = false;

    // mesh
    std::vector<Vector3D> vertices;
    std::vector<std::uint16_t> triangles;
    std::vector<std::uint32_t> triangleFace;  // the X face each triangle was cut from
    // material list: per face its material index, and the builder's material count when the
    // list was read (an index past the list's own materials names one of those)
    std::vector<std::uint16_t> faceIndex;
    std::size_t knownMaterials = 0;
    // material
    D3DMATERIAL record{};
    // texture coordinates
    std::vector<float> uv;
    // texture name
    std::string fileName;
    Texture* texture = nullptr;
    // matrix
    Matrix3D matrix;

    // One more than the largest material index of the list's faces.
    std::size_t slotCount() const
    {
        std::size_t count = 0;
        for (const std::uint16_t index : faceIndex)
            count = std::max<std::size_t>(count, index + 1u);
        return count;
    }

    const XNode* lastChild(XKind wanted) const
    {
        const XNode* found = nullptr;
        for (const auto& child : children)
            if (child->kind == wanted)
                found = child.get();
        return found;
    }
};

XKind kindOf(const GUID& type)
{
    if (type == TID_D3DRMMesh)
        return XKind::Mesh;
    if (type == TID_D3DRMMeshNormals)
        return XKind::Normals;
    if (type == TID_D3DRMMeshMaterialList)
        return XKind::MaterialList;
    if (type == TID_D3DRMMaterial)
        return XKind::Material;
    if (type == TID_D3DRMMeshTextureCoords)
        return XKind::TextureCoords;
    if (type == TID_D3DRMTextureFilename)
        return XKind::TextureName;
    if (type == TID_D3DRMFrameTransformMatrix)
        return XKind::Matrix;
    return XKind::Other;
}

// The bytes of a data object, read with bounds checks: a short object is a bad one.
class Reader {
public:
    Reader(const void* data, DWORD size)
        : at(static_cast<const std::uint8_t*>(data))
        , left(size)
    {
    }

    bool dword(std::uint32_t& value) { return take(&value, 4); }
    bool floats(float* values, std::size_t count) { return take(values, count * 4); }
    bool fits(std::uint64_t items, std::size_t bytes) const { return items <= left / bytes; }
    template <typename T> bool value(T& out) { return take(&out, sizeof out); }

private:
    bool take(void* out, std::size_t bytes)
    {
        if (bytes > left)
            return false;
        std::memcpy(out, at, bytes);
        at += bytes, left -= bytes;
        return true;
    }

    const std::uint8_t* at;
    std::size_t left;
};

HRESULT getData(XNode& node, Reader& reader)
{
    DWORD size = 0;
    void* bytes = nullptr;
    const HRESULT result = node.data->GetData(nullptr, &size, &bytes);
    reader = Reader(bytes, size);
    return result;
}

D3DCOLORVALUE colour(float r, float g, float b, float a)
{
    D3DCOLORVALUE c{};
    c.r = r, c.g = g, c.b = b, c.a = a;
    return c;
}

// "Mat" and the load's counter of unnamed materials, as "%g" writes it.
std::string automaticName(XLoadContext& context)
{
    char digits[32];
    const float counter = static_cast<float>(context.unnamedMaterials++);
    const auto end
        = std::to_chars(digits, digits + sizeof digits, counter, std::chars_format::general, 6).ptr;
    return "Mat" + std::string(digits, end);
}

// The faces as triangles (i0, i(k-2), i(k-1)), ..., (i0, i1, i2).
HRESULT readMesh(XNode& node)
{
    Reader in(nullptr, 0);
    if (const HRESULT result = getData(node, in); result != DXFILE_OK)
        return result;
    std::uint32_t vertexCount = 0, faceCount = 0;
    if (!in.dword(vertexCount) || !in.fits(vertexCount, 12))
        return DXFILEERR_BADVALUE;
    node.vertices.resize(vertexCount);
    for (Vector3D& v : node.vertices) {
        float xyz[3] = {};
        in.floats(xyz, 3);
        v = Vector3D(xyz[0], xyz[1], xyz[2]);
    }
    if (!in.dword(faceCount) || !in.fits(faceCount, 4))
        return DXFILEERR_BADVALUE;
    std::vector<std::uint32_t> indices;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        std::uint32_t k = 0;
        if (!in.dword(k) || !in.fits(k, 4))
            return DXFILEERR_BADVALUE;
        indices.resize(k);
        for (std::uint32_t& index : indices)
            in.dword(index);
        for (std::uint32_t j = k >= 3 ? k - 2 : 0; j >= 1; --j) {
            for (const std::uint32_t index : {indices[0], indices[j], indices[j + 1]})
                node.triangles.push_back(static_cast<std::uint16_t>(index));
            node.triangleFace.push_back(f);
        }
    }
    return DXFILE_OK;
}

HRESULT readMaterialList(XNode& node)
{
    Reader in(nullptr, 0);
    if (const HRESULT result = getData(node, in); result != DXFILE_OK)
        return result;
    std::uint32_t materialCount = 0, faceCount = 0;
    if (!in.dword(materialCount) || !in.dword(faceCount) || !in.fits(faceCount, 4))
        return DXFILEERR_BADVALUE;
    node.knownMaterials = node.context->builder->getMaterials().size();
    node.faceIndex.resize(faceCount);
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        std::uint32_t index = 0;
        in.dword(index);
        node.faceIndex[f] = static_cast<std::uint16_t>(index);
    }
    return DXFILE_OK;
}

HRESULT readMaterial(XNode& node)
{
    DWORD length = 0;
    if (const HRESULT result = node.data->GetName(nullptr, &length); result != DXFILE_OK)
        return result;
    std::string name(length, '\0');
    if (const HRESULT result = node.data->GetName(name.data(), &length); result != DXFILE_OK)
        return result;
    name.resize(std::strlen(name.c_str()));
    node.name = name.empty() ? automaticName(*node.context) : name;
    if (node.reference)
        return DXFILE_OK;
    Reader in(nullptr, 0);
    if (const HRESULT result = getData(node, in); result != DXFILE_OK)
        return result;
    float face[4], power, specular[3], emissive[3];
    if (!in.floats(face, 4) || !in.floats(&power, 1) || !in.floats(specular, 3) || !in.floats(emissive, 3))
        return DXFILEERR_BADVALUE;
    D3DMATERIAL& record = node.record;
    record = D3DMATERIAL{};
    record.dwSize = sizeof(D3DMATERIAL);
    record.diffuse = colour(face[0], face[1], face[2], face[3]);
    record.ambient = record.diffuse;
    record.specular = colour(specular[0], specular[1], specular[2], 0.0f);
    record.emissive = colour(emissive[0], emissive[1], emissive[2], 0.0f);
    record.power = power;
    return DXFILE_OK;
}

HRESULT readTextureCoords(XNode& node)
{
    Reader in(nullptr, 0);
    if (const HRESULT result = getData(node, in); result != DXFILE_OK)
        return result;
    std::uint32_t count = 0;
    if (!in.dword(count) || !in.fits(count, 8))
        return DXFILEERR_BADVALUE;
    node.uv.resize(static_cast<std::size_t>(count) * 2);
    in.floats(node.uv.data(), node.uv.size());
    return DXFILE_OK;
}

HRESULT readTextureName(XNode& node)
{
    Reader in(nullptr, 0);
    if (const HRESULT result = getData(node, in); result != DXFILE_OK)
        return result;
    const char* text = nullptr;
    if (!in.value(text))
        return DXFILEERR_BADVALUE;
    node.fileName = text ? text : "";
    if (node.context->cache && !node.fileName.empty())
        node.texture = node.context->cache->getTexture(node.fileName.c_str());
    return DXFILE_OK;
}

HRESULT readMatrix(XNode& node)
{
    Reader in(nullptr, 0);
    if (const HRESULT result = getData(node, in); result != DXFILE_OK)
        return result;
    return in.floats(&node.matrix._11, 16) ? DXFILE_OK : DXFILEERR_BADVALUE;
}

HRESULT read(XNode& node)
{
    Reader in(nullptr, 0);
    switch (node.kind) {
    case XKind::Mesh:
        return readMesh(node);
    case XKind::Normals:
        return getData(node, in);
    case XKind::MaterialList:
        return readMaterialList(node);
    case XKind::Material:
        return readMaterial(node);
    case XKind::TextureCoords:
        return readTextureCoords(node);
    case XKind::TextureName:
        return readTextureName(node);
    case XKind::Matrix:
        return readMatrix(node);
    case XKind::Other:
        return DXFILE_OK;
    }
    return DXFILE_OK;
}

// The name of the material a face of the list indexes: the list's own material there (inline
// or referenced, in file order), else the builder's material of that index when the list was
// read, else none.
const char* materialName(const XNode& list, std::uint16_t index)
{
    if (index < list.children.size())
        return list.children[index]->name.c_str();
    if (index < list.knownMaterials)
        return list.context->builder->getMaterials()[index].name.c_str();
    return "";
}

void finishMesh(XNode& node)
{
    MeshBuilderImpl& builder = *node.context->builder;
    const int base = builder.getVertexCount();
    Matrix3D local = node.context->placement;
    for (const auto& child : node.children)
        if (child->kind == XKind::Matrix)
            local = multiply(child->matrix, local);
    const XNode* coords = node.lastChild(XKind::TextureCoords);
    for (std::size_t i = 0; i < node.vertices.size(); ++i) {
        const Vector3D position = transformPoint(node.vertices[i], local);
        // A short coordinates list leaves the remaining vertices at (0, 0).
        float uv[2] = {0.0f, 0.0f};
        if (coords && i * 2 + 1 < coords->uv.size())
            uv[0] = coords->uv[i * 2], uv[1] = coords->uv[i * 2 + 1];
        builder.addVertex(&position, uv);
    }
    // Faces name their material. One the builder has already is given by its index (the load
    // keeps names unique, so the two choose alike), which spares the builder a name per face; a
    // material defined further on is left to its name.
    const XNode* list = node.lastChild(XKind::MaterialList);
    std::vector<std::pair<const char*, int>> slots(list ? list->slotCount() : 0, {nullptr, -1});
    for (std::size_t t = 0; t < node.triangleFace.size(); ++t) {
        const std::uint32_t face = node.triangleFace[t];
        std::pair<const char*, int> material{"", -1};
        if (list && face < list->faceIndex.size()) {
            auto& slot = slots[list->faceIndex[face]];
            if (!slot.first) {
                slot.first = materialName(*list, list->faceIndex[face]);
                const auto known = node.context->materialsByName.find(slot.first);
                slot.second
                    = known == node.context->materialsByName.end() ? -1 : static_cast<int>(known->second);
            }
            material = slot;
        }
        const std::uint16_t* index = &node.triangles[t * 3];
        const short i0 = static_cast<short>(base + index[0]), i1 = static_cast<short>(base + index[1]),
                    i2 = static_cast<short>(base + index[2]);
        if (material.second >= 0)
            builder.addFace(i0, i1, i2, material.second);
        else
            builder.addNamedFace(i0, i1, i2, material.first, -1);
    }
}

bool sameMaterial(const BuilderMaterial& known, const D3DMATERIAL& record, Texture* texture, int smooth)
{
    return known.frames.size() == 1 && known.texture == texture && known.smooth == smooth
        && std::memcmp(&known.frames[0], &record, sizeof record) == 0;
}

// Faces find their material by name, so the names the load gives the builder stay unique.
// Exporters repeat a shared material inline in every mesh that uses it: an exact repeat under a
// name the builder has is that material and is not added again. A different material under a
// name already taken (heli.x has two greys) is added as name#2, name#3, ... ('#' starts a comment
// in text files, so no name of the file can clash); its list's faces follow the node's new name.
// References by name reach the first definition, which keeps the plain name.
void addMaterial(XNode& node)
{
    XLoadContext& context = *node.context;
    MeshBuilderImpl& builder = *context.builder;
    const XNode* textureName = node.lastChild(XKind::TextureName);
    Texture* texture = textureName ? textureName->texture : nullptr;
    std::string name = node.name;
    for (int repeat = 2;; ++repeat) {
        const auto known = context.materialsByName.find(name);
        if (known == context.materialsByName.end())
            break;
        if (sameMaterial(builder.getMaterials()[known->second], node.record, texture, context.smooth)) {
            node.name = name;
            return;
        }
        name = node.name + "#" + std::to_string(repeat);
    }
    node.name = name;
    context.materialsByName.emplace(name, builder.getMaterials().size());
    builder.addMaterial(name.c_str(), &node.record, texture, context.smooth);
}

void finish(XNode& node)
{
    switch (node.kind) {
    case XKind::Mesh:
        if (!node.reference)
            finishMesh(node);
        break;
    case XKind::Material:
        if (!node.reference)
            addMaterial(node);
        break;
    default:
        break;
    }
}

HRESULT process(IDirectXFileData* data, XNode& parent, bool reference, int depth)
{
    XLoadContext& context = *parent.context;
    if (depth > maxDepth)
        return DXFILEERR_BADDATAREFERENCE;
    if (++context.nodes > maxNodes)
        return DXFILEERR_BADALLOC;
    const GUID* type = nullptr;
    if (const HRESULT result = data->GetType(&type); result != DXFILE_OK)
        return result;
    auto made = std::make_unique<XNode>();
    XNode& node = *made;
    node.kind = kindOf(*type);
    node.data = data;
    node.context = &context;
    node.reference = reference;
    parent.children.push_back(std::move(made));

    HRESULT result = read(node);
    for (IDirectXFileObject* child = nullptr; result == DXFILE_OK; child->Release()) {
        const HRESULT next = data->GetNextObject(&child);
        if (next == DXFILEERR_NOMOREOBJECTS)
            break;
        if (next != DXFILE_OK) {
            result = next;
            break;
        }
        IDirectXFileData* inner = nullptr;
        IDirectXFileDataReference* link = nullptr;
        if (child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&inner)) == S_OK) {
            result = process(inner, node, node.reference, depth + 1);
            inner->Release();
        } else if (child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&link))
            == S_OK) {
            IDirectXFileData* target = nullptr;
            result = link->Resolve(&target);
            if (result == DXFILE_OK) {
                result = process(target, node, true, depth + 1);
                target->Release();
            }
            link->Release();
        }
    }
    node.data = nullptr;
    if (result == DXFILE_OK)
        finish(node);
    return result;
}

HRESULT walkFile(const char* fileName, XNode& root)
{
    IDirectXFile* parser = nullptr;
    HRESULT result = DirectXFileCreate(&parser);
    if (result != DXFILE_OK)
        return result;
    IDirectXFileEnumObject* enumerator = nullptr;
    result = parser->RegisterTemplates(const_cast<char*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES);
    if (result == DXFILE_OK)
        result = parser->CreateEnumObject(const_cast<char*>(fileName), DXFILELOAD_FROMFILE, &enumerator);
    while (result == DXFILE_OK) {
        IDirectXFileData* data = nullptr;
        const HRESULT next = enumerator->GetNextDataObject(&data);
        if (next == DXFILEERR_NOMOREOBJECTS)
            break;
        result = next == DXFILE_OK ? process(data, root, false, 0) : next;
        if (data)
            data->Release();
    }
    if (enumerator)
        enumerator->Release();
    parser->Release();
    return result;
}

}  // namespace

long loadXFile(const char* fileName, Mesh*& mesh, TextureCache* cache, const Matrix3D& placement, int smooth)
{
    if (!fileName)
        return DXFILEERR_BADVALUE;
    auto* builder = static_cast<MeshBuilderImpl*>(newMeshBuilder());
    if (!builder)
        return DXFILEERR_BADALLOC;
    XLoadContext context{builder, placement, cache ? cache : getTextureCache(), smooth, 0, 0, {}};
    XNode root;
    root.context = &context;
    const HRESULT result = walkFile(fileName, root);
    if (result != DXFILE_OK) {
        ReportWarning(result, (std::string("loadXFile: cannot load ") + fileName).c_str(), 1);
        builder->release();
        return result;
    }
    // Faces without any material would be neither drawn nor counted: a file that defines no
    // material gets a plain white one, so that its geometry survives.
    if (builder->getMaterials().empty() && root.children.size() > 0) {
        D3DMATERIAL white{};
        white.dwSize = sizeof white;
        white.diffuse = white.ambient = colour(1.0f, 1.0f, 1.0f, 1.0f);
        builder->addMaterial(automaticName(context).c_str(), &white, nullptr, smooth);
    }
    mesh = builder->finalize(-1.0f, std::numbers::pi_v<float>);
    builder->release();
    return 0;
}

long loadXFile(const char* fileName, Mesh*& mesh, TextureCache* cache, float scale, int smooth)
{
    Matrix3D placement = identityMatrix;
    placement._11 = placement._22 = placement._33 = scale;
    return loadXFile(fileName, mesh, cache, placement, smooth);
}
