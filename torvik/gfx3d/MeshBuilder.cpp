// MeshBuilderImpl: adding vertices, faces and materials, the automatic material names, colour
// materials from screen pixels, and the exported factory.
#include "gfx3d/MeshBuilderImpl.h"

#include "console/ConsoleImpl.h"
#include "gfx2d/ScreenDisplay.h"
#include "torvik/Report.h"

#include <cstdio>

namespace {

// The count behind the automatic names, written as "%g" writes it.
double automaticNames = 0.0;

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7. Dividing by 256 keeps
// each channel below 1: 0xFF8000 becomes about (0.996, 0.5, 0).
D3DCOLORVALUE colourOf(unsigned long rgb)
{
    D3DCOLORVALUE c{};
    c.r = static_cast<float>((rgb >> 16) & 0xFF) / 256.0f;
    c.g = static_cast<float>((rgb >> 8) & 0xFF) / 256.0f;
    c.b = static_cast<float>(rgb & 0xFF) / 256.0f;
    c.a = 0.0f;
    return c;
}

}  // namespace

// Counts up across all builders, starting with "DXGLMATNUM0". Faces can be matched to materials by
// name, so a repeated name would draw in the faces of another material.
std::string nextAutomaticMaterialName()
{
    char number[32];
    std::snprintf(number, sizeof number, "%g", automaticNames);
    automaticNames += 1.0;
    return std::string("DXGLMATNUM") + number;
}

MeshBuilderImpl::MeshBuilderImpl(const MeshBuilderImpl& other)
    : MeshBuilder()
{
    for (const BuilderVertex& vertex : other.vertices)
        vertices.push_back(vertex);
    for (const BuilderFace& face : other.faces) {
        // Only the caller's input is taken over. The normal, output indices and assigned mark are
        // working values that finalisation fills in again.
        BuilderFace copy;
        std::copy(std::begin(face.vertex), std::end(face.vertex), copy.vertex);
        copy.materialName = face.materialName;
        copy.material = face.material;
        faces.push_back(copy);
    }
    materials = other.materials;
}

// Deletes at once, without the tracking that meshes go through, so the pointer is dead after a
// single call.
int MeshBuilderImpl::release()
{
    delete this;
    return 0;
}

const char* MeshBuilderImpl::getTypeName() { return "MeshBuilder"; }

// The billboard flag survives, so a builder that is filled again still makes the same kind of
// mesh.
int MeshBuilderImpl::clear()
{
    vertices.clear();
    faces.clear();
    materials.clear();
    lastError = 0;
    return 0;
}

int MeshBuilderImpl::getLastError() { return lastError; }

// A null position or uv leaves the vertex's default values. The return value is the last error and
// not the new index, which is `getVertexCount() - 1`.
int MeshBuilderImpl::addVertex(const Vector3D* position, const float* uv)
{
    BuilderVertex vertex;
    if (position)
        vertex.position = *position;
    if (uv)
        vertex.u = uv[0], vertex.v = uv[1];
    vertices.push_back(vertex);
    return lastError;
}

int MeshBuilderImpl::getVertexCount() { return static_cast<int>(vertices.size()); }

// A refused call returns -1 without touching the last error.
int MeshBuilderImpl::setVertexUV(int index, const float* uv)
{
    if (index < 0 || index >= getVertexCount() || !uv)
        return -1;
    vertices[index].u = uv[0];
    vertices[index].v = uv[1];
    return lastError;
}

// The cast restores indices above 32767 that arrive as negative shorts: -25536 becomes 40000. The
// range is checked only at finalisation, so faces may be added before their vertices.
int MeshBuilderImpl::addFace(short i0, short i1, short i2, int material)
{
    BuilderFace face;
    face.vertex[0] = static_cast<std::uint16_t>(i0);
    face.vertex[1] = static_cast<std::uint16_t>(i1);
    face.vertex[2] = static_cast<std::uint16_t>(i2);
    face.material = material;
    faces.push_back(face);
    return lastError;
}

int MeshBuilderImpl::addNamedFace(short i0, short i1, short i2, const char* materialName, int material)
{
    std::string name = materialName ? materialName : "";
    // A face with neither a name nor a usable index falls to material 0. A named face keeps its
    // negative index and is then matched by name alone.
    if (name.empty() && material < 0)
        material = 0;
    addFace(i0, i1, i2, material);
    faces.back().materialName = std::move(name);
    return lastError;
}

int MeshBuilderImpl::addMaterialFrames(const char* name, const D3DMATERIAL* frames, int count,
    const float* durations, Texture* texture, int smooth)
{
    BuilderMaterial material;
    material.name = name && *name ? name : nextAutomaticMaterialName();
    // Durations are stored only together with frames, so the list is either empty or as long as
    // the frame list, which `makeFrames` relies on when it indexes both.
    if (frames && count > 0) {
        material.frames.assign(frames, frames + count);
        if (durations)
            material.durations.assign(durations, durations + count);
    }
    material.texture = texture;
    material.smooth = smooth;
    materials.push_back(std::move(material));
    return lastError;
}

// A null `material` still appends an entry, one without frames.
int MeshBuilderImpl::addMaterial(const char* name, const D3DMATERIAL* material, Texture* texture, int smooth)
{
    return addMaterialFrames(name, material, 1, nullptr, texture, smooth);
}

// Only the low 16 bits of each colour are used as a pixel. Ambient repeats diffuse, and on success
// the return value is still the stored last error, which may come from an earlier call.
int MeshBuilderImpl::addColorMaterial(const char* name, unsigned diffuse, unsigned specular,
    unsigned emissive, float power, Texture* texture, int smooth)
{
    ConsoleImpl* console = currentConsole();
    DisplayScreen* screen = console ? console->getDisplayScreen() : nullptr;
    // The pixels are in the screen's layout: without a screen they cannot be read.
    if (!screen) {
        ReportError(TORVIK_NO_SURFACE, "addColorMaterial: no console screen to read the colours with");
        lastError = TORVIK_NO_SURFACE;
        return lastError;
    }
    D3DMATERIAL record{};
    record.dwSize = sizeof record;
    record.diffuse = colourOf(screen->splitColor(static_cast<unsigned short>(diffuse)));
    record.ambient = record.diffuse;
    record.specular = colourOf(screen->splitColor(static_cast<unsigned short>(specular)));
    record.emissive = colourOf(screen->splitColor(static_cast<unsigned short>(emissive)));
    record.power = power;
    return addMaterial(name, &record, texture, smooth);
}

int MeshBuilderImpl::setBillboard(int flag)
{
    billboard = flag;
    return billboard;
}

int MeshBuilderImpl::isBillboard() { return billboard; }

// Finalising writes its working values into this builder's own faces, but leaves the vertices and
// materials alone. Success resets the last error to 0.
int MeshBuilderImpl::buildGeometry(float weld, float smoothAngle, MeshGeometry& geometry)
{
    lastError = finalizeGeometry(vertices, faces, materials, weld, smoothAngle, geometry);
    return lastError;
}

// Null gives an empty builder. Any other argument must be a MeshBuilderImpl, as the cast is
// unchecked.
MeshBuilder* newMeshBuilder(const MeshBuilder* other)
{
    if (!other)
        return new MeshBuilderImpl();
    return new MeshBuilderImpl(*static_cast<const MeshBuilderImpl*>(other));
}
