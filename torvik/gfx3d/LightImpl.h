// LightImpl: the one Light, wrapping one Direct3D light made by the 3D screen's Direct3D
// object. Colour, range and cone are kept here and written as a whole description by `update`.
// Stands on the Direct3D stand-in, the 3D math types and interface tracking.
#pragma once

#include "platform/d3d.h"
#include "torvik/Light.h"

class LightImpl final : public Light {
public:
    // A light of `type` with its colour, placed at `position` and facing `direction`; Direct3D's
    // refusal is kept in getLastError.
    LightImpl(IDirect3D3* direct3D, int type, const fColor& colour, const Vector3D& position,
        const Vector3D& direction);
    ~LightImpl() override;

    LightImpl(const LightImpl&) = delete;
    LightImpl& operator=(const LightImpl&) = delete;

    int release() override;
    const char* getTypeName() override;
    HRESULT getLastError() override;
    HRESULT update() override;
    int setColor(float r, float g, float b) override;
    int setRange(float range) override;
    int setSpotAngles(float theta, float phi) override;

    // ---- For the library's own use (cameras) ----
    IDirect3DLight* getD3DLight() const { return light; }

private:
    IDirect3DLight* light = nullptr;
    D3DLIGHT2 description{};
    HRESULT lastResult = 0;
    int type;
    fColor colour;
    float range = 0.0f;
    float theta = 0.01f;
    float phi = 0.01f;
};
