// Screen3DImpl: the console's 3D screen, the Direct3D device on the console screen's back
// buffer with its z-buffer, default material and render states, the screen-space quad and the
// draw batch. Construction runs its steps in order and stops at the first failure, leaving
// getLastResult non-zero. Stands on the Direct3D and DirectDraw stand-ins, the display screen
// and the reporting functions.
#pragma once

#include "gfx3d/DrawBatch.h"
#include "platform/d3d.h"
#include "torvik/Screen3D.h"

class Camera;
class DisplayScreen;
class Texture;

class Screen3DImpl final : public Screen3D {
public:
    explicit Screen3DImpl(DisplayScreen& screen);
    // Releases the default material, the z-buffer, the device and Direct3D, in that order.
    ~Screen3DImpl() override;

    Screen3DImpl(const Screen3DImpl&) = delete;
    Screen3DImpl& operator=(const Screen3DImpl&) = delete;

    IDirect3DDevice3* getDevice() override;
    int getLastResult() override;
    HRESULT beginScene() override;
    int clearViewport(Camera* camera) override;
    void drawQuad(
        Texture* texture, const Rect* screen, const float* uvTopLeft, const float* uvBottomRight) override;
    HRESULT endScene() override;
    HRESULT setAmbient(unsigned colour) override;
    int setFog(unsigned colour, float start, float end, int enable) override;
    int evictTextures() override;
    HRESULT setRenderTarget(Drawable* target) override;
    HRESULT setDepthTest(int enable, int write) override;
    int beginBatch() override;
    int flushBatch() override;
    bool isBatching() override;

    // ---- For the library's own use (cameras, lights, meshes, textures) ----
    IDirect3D3* getDirect3D() const { return direct3D; }
    IDirectDrawSurface4* getZBuffer() const { return zBuffer; }
    int isSoftware() const { return software; }
    const D3DDEVICEDESC& getHalCaps() const { return halCaps; }
    Camera* getCamera() const { return camera; }
    void setCamera(Camera* current) { camera = current; }
    Texture* getCurrentTexture() const { return currentTexture; }
    void setCurrentTexture(Texture* texture) { currentTexture = texture; }
    // A texture being destroyed: when it is the current one, stage 0 is emptied, so nothing
    // draws with it afterwards and a texture made later at the same address is set afresh.
    void forgetTexture(Texture* texture);
    DrawBatch& getBatch() { return batch; }

private:
    HRESULT createDirect3D(IDirectDraw4* directDraw);
    int createZBuffer(DisplayScreen& screen);
    bool findZBufferFormat();
    int createDevice(IDirectDrawSurface4* backBuffer);
    void createDefaultMaterial();
    void setInitialStates();
    void setUpQuad();

    Camera* camera = nullptr;
    DrawBatch batch;
    int software = 0;
    int lastResult = 0;
    IDirect3D3* direct3D = nullptr;
    IDirect3DDevice3* device = nullptr;
    IDirectDrawSurface4* zBuffer = nullptr;
    IDirect3DMaterial3* defaultMaterial = nullptr;
    const GUID* deviceGuid = nullptr;
    D3DDEVICEDESC halCaps{};
    D3DDEVICEDESC helCaps{};
    Texture* currentTexture = nullptr;
    D3DTLVERTEX quad[4]{};
    WORD quadIndices[6]{};
    DDPIXELFORMAT zBufferFormat{};
};

// The console's 3D screen as the library sees it, or null (no console, or none made yet).
Screen3DImpl* currentScreen3D();
// The console's destruction ends its 3D screen with this.
void destroyScreen3D(Screen3D* screen);
