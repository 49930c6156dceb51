// Screen3D: the console's Direct3D device. It renders into the console screen's back buffer,
// gives that buffer a 16-bit z-buffer, and takes the hardware device when the display has one,
// the software one otherwise (always for a screen in system memory). Cameras, lights, meshes and
// textures reach the device through it; it also draws textured screen rectangles for 2D
// overlays, and collects mesh draws into a batch drawn texture by texture.
//
// There is at most one, made by initScreen3D and owned by the console, which destroys it with
// itself. Results are 0, a Direct3D result passed through, or one of the codes below.
#pragma once

#include "platform/types.h"
#include "torvik/Export.h"
#include "torvik/Rect.h"

class Camera;
class Drawable;
class Texture;
struct IDirect3DDevice3;

// Library result codes of the 3D screen.
constexpr int TORVIK_NO_ZBUFFER = -1101;
constexpr int TORVIK_NO_3D_DEVICE = -1102;
constexpr int TORVIK_STATE_REFUSED = -1122;

// The 3D screen's operations come in this order.
class TORVIK_API Screen3D {
public:
    // 0: the Direct3D device (null when construction failed before it was made).
    virtual IDirect3DDevice3* getDevice() = 0;
    // 1: 0 when construction succeeded; otherwise its failure (a Direct3D result, -1101 no
    // z-buffer, -1102 no device) or the result of the last state call.
    virtual int getLastResult() = 0;
    // 2: starts a scene; draws happen between beginScene and endScene.
    virtual HRESULT beginScene() = 0;
    // 3: `camera` clears its viewport, colour and depth, to black.
    virtual int clearViewport(Camera* camera) = 0;
    // 4: draws `texture` (null: none) over the screen rectangle whose corners are the
    // coordinates of `screen`, so unlike most rectangles its right and bottom edges are not
    // drawn: (0, 0, 32, 32) covers 32 x 32 pixels. (uvTopLeft[0], uvTopLeft[1]) lies at its
    // top-left corner and (uvBottomRight[0], uvBottomRight[1]) at its bottom-right corner; at
    // depth 0.1 in white, with fog, depth and blending as currently set.
    virtual void drawQuad(
        Texture* texture, const Rect* screen, const float* uvTopLeft, const float* uvBottomRight)
        = 0;
    // 5: draws the batch when collecting, then ends the scene.
    virtual HRESULT endScene() = 0;
    // 6: the ambient light, 0x00RRGGBB.
    virtual HRESULT setAmbient(unsigned colour) = 0;
    // 7: linear fog in `colour` (0x00RRGGBB) from depth `start` to `end` (range-based where the
    // device can) when `enable` is non-zero; otherwise fog goes off and nothing else changes.
    // -1122 when the device refuses to switch fog; otherwise 0.
    virtual int setFog(unsigned colour, float start, float end, int enable) = 0;
    // 8: drops Direct3D's copies of managed textures; 0.
    virtual int evictTextures() = 0;
    // 9: renders into `target` (a render-target bitmap or the screen) from now on.
    virtual HRESULT setRenderTarget(Drawable* target) = 0;
    // 10: the depth test on or off (`enable`) and depth writes on or off (`write`); a negative
    // argument leaves that state as it is. The first failure, or the last result.
    virtual HRESULT setDepthTest(int enable, int write) = 0;
    // 11: mesh draws are collected from now on instead of drawn; 0.
    virtual int beginBatch() = 0;
    // 12: draws what was collected, texture by texture in ascending address order (no texture
    // first) and in the order collected within one texture, then stops collecting; 0.
    virtual int flushBatch() = 0;
    // 13: whether draws are being collected.
    virtual bool isBatching() = 0;

protected:
    virtual ~Screen3D() = default;
};

// The console's 3D screen, made on first use (also when its construction fails: the failure is
// logged as "Failed to create 3D Screen." on every call while it lasts). Null without a console.
TORVIK_API Screen3D* initScreen3D();
