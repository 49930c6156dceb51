// CameraImpl: the one Camera, owning a Direct3D viewport added to the 3D screen's device. It
// keeps the eye's position and orientation with the view matrix built from them, and moves the
// console's sound listener (deferred; `clear` commits). Stands on the Direct3D and DirectSound
// stand-ins, the 3D screen and interface tracking.
#pragma once

#include "platform/d3d.h"
#include "platform/dsound.h"
#include "torvik/Camera.h"

class Screen3DImpl;

class CameraImpl final : public Camera {
public:
    // Creates the viewport, adds it to the device and covers the whole screen; Direct3D's refusal
    // is kept in getLastError.
    CameraImpl(Screen3DImpl& screen, IDirectSound3DListener* listener, int width, int height);
    // Releases the viewport; the 3D screen forgets the camera if it is the current one.
    ~CameraImpl() override;

    CameraImpl(const CameraImpl&) = delete;
    CameraImpl& operator=(const CameraImpl&) = delete;

    int release() override;
    const char* getTypeName() override;
    HRESULT clear(unsigned colour, int target, int zBuffer) override;
    int reserved3() override;
    int reserved4() override;
    HRESULT setViewport(int x, int y, int width, int height) override;
    HRESULT setPosition(float x, float y, float z) override;
    HRESULT setOrientation(float dx, float dy, float dz, float ux, float uy, float uz) override;
    Vector3D getDirection() override;
    HRESULT setVelocity(float speed) override;
    HRESULT addLight(Light* light) override;
    HRESULT removeLight(Light* light) override;
    HRESULT followMatrix(const Matrix3D* m) override;
    HRESULT activate() override;
    HRESULT getLastError() override;
    Vector3D getPosition() override;
    Vector3D toCameraSpaceOf(const Object3D* object) override;
    Vector3D toCameraSpace(const Vector3D* point) override;
    unsigned getBackgroundColor() override;
    void setBackgroundColor(unsigned colour) override;

private:
    // Rebuilds the view from position, direction and up and hands it to the device.
    HRESULT installView();

    Screen3DImpl& screen;
    HRESULT lastResult = 0;
    D3DRECT clearRect{};
    D3DVIEWPORT2 viewportDesc{};
    IDirect3DViewport3* viewport = nullptr;
    Vector3D position{0, 0, 0};
    Vector3D direction{0, 0, 1};
    Vector3D up{0, 1, 0};
    Matrix3D view;
    IDirectSound3DListener* listener;
    unsigned background = 0;
};

// The view of an eye at `position` looking along `direction` with `up` above: the columns of
// its upper-left block are the eye's right, up and forward axes.
Matrix3D lookAlongMatrix(const Vector3D& position, const Vector3D& direction, const Vector3D& up);
// The fixed perspective projection of every camera: near 1, far 150000, a 4:3 picture.
Matrix3D cameraProjection();
