// The small objects of the Direct3D stand-in: lights, materials and vertex buffers. They hold
// their descriptions; a device reads them at each draw.
#pragma once

#include "host/Object.h"
#include "platform/d3d.h"

#include <mutex>
#include <vector>

namespace platform::d3d {

class Viewport;

class Light final : public host::Object<Light, IDirect3DLight> {
public:
    static constexpr const char* interfaceName = "IDirect3DLight";
    static std::span<const Interface> interfaces();

    HRESULT SetLight(LPD3DLIGHT2 light) override;
    HRESULT GetLight(LPD3DLIGHT2 light) override;

    const D3DLIGHT2& description() const { return lightDescription; }
    bool described() const { return descriptionSet; }
    Viewport* viewport = nullptr;  // the viewport the light is in, not owned

private:
    ~Light() override = default;
    D3DLIGHT2 lightDescription{};
    bool descriptionSet = false;
};

class Material final : public host::Object<Material, IDirect3DMaterial3> {
public:
    static constexpr const char* interfaceName = "IDirect3DMaterial3";
    static std::span<const Interface> interfaces();
    Material();

    HRESULT SetMaterial(LPD3DMATERIAL material) override;
    HRESULT GetMaterial(LPD3DMATERIAL material) override;
    HRESULT GetHandle(IDirect3DDevice3* device, D3DMATERIALHANDLE* handle) override;

    const D3DMATERIAL& description() const { return materialDescription; }
    // The material a handle stands for, copied into out; false for a dead handle.
    static bool lookUp(D3DMATERIALHANDLE handle, D3DMATERIAL& out);

private:
    ~Material() override;
    static std::mutex& mutex();
    D3DMATERIAL materialDescription{};
    D3DMATERIALHANDLE materialHandle;
};

class VertexBuffer final : public host::Object<VertexBuffer, IDirect3DVertexBuffer> {
public:
    static constexpr const char* interfaceName = "IDirect3DVertexBuffer";
    static std::span<const Interface> interfaces();
    explicit VertexBuffer(const D3DVERTEXBUFFERDESC& desc);

    HRESULT Lock(DWORD flags, LPVOID* data, DWORD* size) override;
    HRESULT Unlock() override;
    HRESULT GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc) override;
    HRESULT Optimize(IDirect3DDevice3* device, DWORD flags) override;

    const D3DVERTEXBUFFERDESC& desc() const { return bufferDesc; }
    const uint8_t* data() const { return vertexData.data(); }
    bool locked() const { return lockedNow; }

private:
    ~VertexBuffer() override = default;
    D3DVERTEXBUFFERDESC bufferDesc;
    std::vector<uint8_t> vertexData;
    bool lockedNow = false;
    bool optimized = false;
};

// The size of one vertex of a format this device draws, or 0.
DWORD vertexSize(DWORD format);

}  // namespace platform::d3d
