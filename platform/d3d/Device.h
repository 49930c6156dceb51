// The software device: the states, transforms, texture and viewports a program sets, kept raw
// and marked dirty; before each draw the validation turns what changed into the pipeline's
// state (DeviceState.cpp), and the pipeline draws into the render target and its z-buffer.
#pragma once

#include "d3d/Pipeline.h"
#include "host/Object.h"
#include "platform/d3d.h"

#include <array>
#include <vector>

namespace platform::ddraw {
class Surface;
}

namespace platform::d3d {

class Direct3D;
class Texture;
class Viewport;

class Device final : public host::Object<Device, IDirect3DDevice3> {
public:
    static constexpr const char* interfaceName = "IDirect3DDevice3";
    static std::span<const Interface> interfaces();

    // A device of `creator` (one reference held, for GetDirect3D) drawing into target (a 16-bit
    // colour surface of this layer, one reference held).
    Device(Direct3D* creator, ddraw::Surface* target, bool hardware);

    HRESULT GetCaps(LPD3DDEVICEDESC hardware, LPD3DDEVICEDESC software) override;
    HRESULT AddViewport(IDirect3DViewport3* viewport) override;
    HRESULT DeleteViewport(IDirect3DViewport3* viewport) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT GetDirect3D(IDirect3D3** direct3D) override;
    HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) override;
    HRESULT GetCurrentViewport(IDirect3DViewport3** viewport) override;
    HRESULT SetRenderTarget(IDirectDrawSurface4* target, DWORD flags) override;
    HRESULT GetRenderTarget(IDirectDrawSurface4** target) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) override;
    HRESULT GetLightState(D3DLIGHTSTATETYPE state, DWORD* value) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, LPVOID vertices,
        DWORD vertexCount, LPWORD indices, DWORD indexCount, DWORD flags) override;
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, LPWORD indices,
        DWORD indexCount, DWORD flags) override;
    HRESULT GetTexture(DWORD stage, IDirect3DTexture2** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;

    // ---- Inside the stand-in ----
    HRESULT clear(
        const Viewport& viewport, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z);
    void viewportChanged(const Viewport* viewport);

private:
    ~Device() override;

    enum Dirty : unsigned {
        dirtyTransforms = 1,
        dirtyTarget = 2,
        dirtyViewport = 4,
        dirtyRaster = 8,
        dirtyTexture = 16,
        dirtyAll = 31,
    };

    HRESULT draw(const DrawCall& call, DWORD flags);
    HRESULT validate(DWORD flags);
    void validateTransforms();
    void validateViewport();
    void validateRaster();
    void validateLighting();
    HRESULT validateTexture();
    void touchTargets();

    Direct3D* creator;
    ddraw::Surface* renderTarget;
    ddraw::Surface* depthSurface = nullptr;  // the target's attached z-buffer, not referenced
    bool isHardware;
    bool inScene = false;
    std::vector<Viewport*> viewports;  // each referenced
    Viewport* currentViewport = nullptr;  // one of viewports
    Texture* stageTexture = nullptr;  // referenced

    std::array<DWORD, 64> renderStates{};
    std::array<DWORD, 9> lightStates{};
    std::array<DWORD, 32> stageStates{};
    D3DMATRIX worldMatrix, viewMatrix, projectionMatrix;
    unsigned dirty = dirtyAll;

    ValidState valid;
    Pipeline pipeline;
};

// The two descriptions of a device kind (Caps.cpp).
void describeSoftwareDevice(D3DDEVICEDESC& desc);
void describeHardwareDevice(D3DDEVICEDESC& desc, bool present);

}  // namespace platform::d3d
