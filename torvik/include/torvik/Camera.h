// The camera: a Direct3D viewport on the 3D screen with a viewing position and orientation, the
// lights it shows, and the console's sound listener, which follows it so that 3D sound follows
// the view. Activating a camera makes it the rendering viewport and installs the fixed
// perspective projection (near 1, far 150000, the horizontal and vertical scales of a 4:3
// picture whatever the viewport's size). Made by newCamera; ended by `release`.
#pragma once

#include "platform/types.h"
#include "torvik/Export.h"
#include "torvik/Math3D.h"
#include "torvik/Tracked.h"

class Light;
class Object3D;

// The camera's operations come in this order (0 release, 1 getTypeName "Camera").
class TORVIK_API Camera : public Tracked {
public:
    // 2: fills the viewport with `colour` (0x00RRGGBB; 0xFFFFFFFF: the background colour) when
    // `target` is non-zero, and the depth buffer with the far depth when `zBuffer` is non-zero.
    // Applies the listener's deferred sound settings first (their failure is answered at once).
    virtual HRESULT clear(unsigned colour, int target, int zBuffer) = 0;
    // 3, 4: no operation; 0.
    virtual int reserved3() = 0;
    virtual int reserved4() = 0;
    // 5: the viewport's pixel rectangle (x, y, width, height), also what `clear` fills.
    virtual HRESULT setViewport(int x, int y, int width, int height) = 0;
    // 6: the eye position; rebuilds the view and moves the listener (deferred).
    virtual HRESULT setPosition(float x, float y, float z) = 0;
    // 7: the viewing direction and the up vector; rebuilds the view and turns the listener
    // (deferred).
    virtual HRESULT setOrientation(float dx, float dy, float dz, float ux, float uy, float uz) = 0;
    // 8: the direction as last given.
    virtual Vector3D getDirection() = 0;
    // 9: the listener's velocity, `speed` times the direction (deferred).
    virtual HRESULT setVelocity(float speed) = 0;
    // 10, 11: the light shines (or no longer shines) on what this camera sees.
    virtual HRESULT addLight(Light* light) = 0;
    virtual HRESULT removeLight(Light* light) = 0;
    // 12: the position from the matrix's fourth row, then the direction from its third row and
    // up from its second; the second result.
    virtual HRESULT followMatrix(const Matrix3D* m) = 0;
    // 13: makes this camera the 3D screen's current one, with its viewport and the projection;
    // nothing happens when it already is.
    virtual HRESULT activate() = 0;
    // 14: the result of the last Direct3D call.
    virtual HRESULT getLastError() = 0;
    // 15: the position as last given.
    virtual Vector3D getPosition() = 0;
    // 16, 17: an object's position, or a point, in the camera's space (x right, y up, z ahead).
    virtual Vector3D toCameraSpaceOf(const Object3D* object) = 0;
    virtual Vector3D toCameraSpace(const Vector3D* point) = 0;
    // 18: the background colour as a 16-bit screen colour.
    virtual unsigned getBackgroundColor() = 0;
    // 19: the background colour, from a 16-bit screen colour.
    virtual void setBackgroundColor(unsigned colour) = 0;

protected:
    virtual ~Camera() = default;
};

// A camera covering the whole screen, looking along +z from the origin with +y up. Answered
// even when Direct3D refused its viewport (getLastError tells); null when there is no console
// with a 3D screen.
TORVIK_API Camera* newCamera();
