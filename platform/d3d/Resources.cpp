// Lights, materials and vertex buffers: descriptions checked and stored, handles registered.
#include "d3d/Resources.h"
#include "d3d/Handles.h"

namespace platform::d3d {
namespace {

// Built on the first call, so the registry exists before the first material registers itself,
// whatever the order of static initialisation.
Handles<Material>& materials()
{
    static Handles<Material> registry;
    return registry;
}

}  // namespace

std::span<const Light::Interface> Light::interfaces()
{
    static const Interface table[] = {answer<IDirect3DLight>(IID_IDirect3DLight)};
    return table;
}

std::span<const Material::Interface> Material::interfaces()
{
    static const Interface table[] = {answer<IDirect3DMaterial3>(IID_IDirect3DMaterial3)};
    return table;
}

std::span<const VertexBuffer::Interface> VertexBuffer::interfaces()
{
    static const Interface table[] = {answer<IDirect3DVertexBuffer>(IID_IDirect3DVertexBuffer)};
    return table;
}

HRESULT Light::SetLight(LPD3DLIGHT2 light)
{
    if (!light || light->dwSize != sizeof(D3DLIGHT2))
        return DDERR_INVALIDPARAMS;
    // A range check suffices because the light types are consecutive values, 1 (point) to 4
    // (parallel point). A rejected call leaves the earlier description in place.
    if (light->dltType < D3DLIGHT_POINT || light->dltType > D3DLIGHT_PARALLELPOINT)
        return DDERR_INVALIDPARAMS;
    lightDescription = *light;
    descriptionSet = true;
    return D3D_OK;
}

HRESULT Light::GetLight(LPD3DLIGHT2 light)
{
    if (!light || light->dwSize != sizeof(D3DLIGHT2))
        return DDERR_INVALIDPARAMS;
    *light = lightDescription;
    // Before the first SetLight the stored description is all zero, its size field included; this
    // gives the caller a structure that passes the size check when handed back.
    light->dwSize = sizeof(D3DLIGHT2);
    return D3D_OK;
}

Material::Material()
    : materialHandle(materials().add(this))
{
    materialDescription.dwSize = sizeof(D3DMATERIAL);
}

// Runs before the members are destroyed and waits for the registry's lock, so a lookUp under way
// finishes its copy first and later ones find nothing.
Material::~Material() { materials().remove(materialHandle); }

HRESULT Material::SetMaterial(LPD3DMATERIAL material)
{
    if (!material || material->dwSize != sizeof(D3DMATERIAL))
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(mutex());
    materialDescription = *material;
    return D3D_OK;
}

HRESULT Material::GetMaterial(LPD3DMATERIAL material)
{
    if (!material || material->dwSize != sizeof(D3DMATERIAL))
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(mutex());
    *material = materialDescription;
    return D3D_OK;
}

// The handle is the same for every device; the device is only checked for null.
HRESULT Material::GetHandle(IDirect3DDevice3* device, D3DMATERIALHANDLE* handle)
{
    if (!device || !handle)
        return DDERR_INVALIDPARAMS;
    *handle = materialHandle;
    return D3D_OK;
}

// Takes the registry's lock, then the description mutex. SetMaterial and GetMaterial take only the
// second, so the order cannot invert. For a dead handle, out stays untouched.
bool Material::lookUp(D3DMATERIALHANDLE handle, D3DMATERIAL& out)
{
    return materials().with(handle, [&](Material& m) {
        std::lock_guard lock(mutex());
        out = m.materialDescription;
    });
}

std::mutex& Material::mutex()
{
    static std::mutex guard;
    return guard;
}

DWORD vertexSize(DWORD format) { return format == D3DFVF_VERTEX || format == D3DFVF_TLVERTEX ? 32 : 0; }

// Storage is zeroed, 32 bytes per vertex: 100 vertices take 3200 bytes.
VertexBuffer::VertexBuffer(const D3DVERTEXBUFFERDESC& desc)
    : bufferDesc(desc)
    , vertexData(static_cast<size_t>(desc.dwNumVertices) * 32)
{
}

// Locks do not nest: a second Lock fails until Unlock. Once data is known to be non-null, every
// failure leaves a null pointer in it.
HRESULT VertexBuffer::Lock(DWORD, LPVOID* data, DWORD* size)
{
    if (!data)
        return DDERR_INVALIDPARAMS;
    *data = nullptr;
    if (optimized)
        return D3DERR_VERTEXBUFFEROPTIMIZED;
    if (lockedNow)
        return D3DERR_VERTEXBUFFERLOCKED;
    lockedNow = true;
    *data = vertexData.data();
    if (size)
        *size = static_cast<DWORD>(vertexData.size());
    return D3D_OK;
}

HRESULT VertexBuffer::Unlock()
{
    if (!lockedNow)
        return DDERR_NOTLOCKED;
    lockedNow = false;
    return D3D_OK;
}

HRESULT VertexBuffer::GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc)
{
    if (!desc || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC))
        return DDERR_INVALIDPARAMS;
    *desc = bufferDesc;
    // Added to the caller's copy only; bufferDesc, and so desc(), never shows the flag.
    if (optimized)
        desc->dwCaps |= D3DVBCAPS_OPTIMIZED;
    return D3D_OK;
}

// Only sets a flag, which nothing clears: the vertices stay as they are, but every later Lock
// fails. Refusing a locked buffer keeps the two states exclusive.
HRESULT VertexBuffer::Optimize(IDirect3DDevice3* device, DWORD)
{
    if (!device)
        return DDERR_INVALIDPARAMS;
    if (lockedNow)
        return D3DERR_VERTEXBUFFERLOCKED;
    if (optimized)
        return D3DERR_VERTEXBUFFEROPTIMIZED;
    optimized = true;
    return D3D_OK;
}

}  // namespace platform::d3d
