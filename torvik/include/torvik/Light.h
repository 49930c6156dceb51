// Lights: one Direct3D light each, of one of the four Direct3D kinds. A light is placed by its
// matrix (fourth row: position, third row: unit direction); colour, range and cone are set at
// creation or through the operations below and reach Direct3D at the next `update`. A light
// shines on what a camera sees once added to it (Camera::addLight). Made by the factories below,
// which need a console with a 3D screen; ended by `release`.
#pragma once

#include "platform/types.h"
#include "torvik/Export.h"
#include "torvik/Math3D.h"
#include "torvik/Object3D.h"

// The kinds of light (Direct3D's light types).
constexpr int TORVIK_LIGHT_POINT = 1;
constexpr int TORVIK_LIGHT_SPOT = 2;
constexpr int TORVIK_LIGHT_DIRECTIONAL = 3;
constexpr int TORVIK_LIGHT_PARALLEL_POINT = 4;

// Result of setSpotAngles for angles out of order or beyond a half turn.
constexpr int TORVIK_BAD_SPOT_ANGLES = -1109;

// The light's operations come in this order (0 release, 1 getTypeName "Light").
class TORVIK_API Light : public Object3D {
public:
    // 2: the result of creation or of the last `update`.
    virtual HRESULT getLastError() = 0;
    // 3: writes the light's description (kind, colour without alpha, position, direction, range,
    // linear attenuation, cone angles, active) to Direct3D; the result is also kept.
    virtual HRESULT update() = 0;
    // 4: the colour (only red, green and blue are lit with); 0.
    virtual int setColor(float r, float g, float b) = 0;
    // 5: the distance beyond which nothing is lit; a negative range means the largest there is
    // (about 1.8447e19). -1122 for directional and parallel-point lights; otherwise 0.
    virtual int setRange(float range) = 0;
    // 6: the inner (full light) and outer (no light) cone angles in radians of a spot light.
    // -1122 for other kinds, -1109 unless 0 <= theta <= phi <= pi; otherwise 0.
    virtual int setSpotAngles(float theta, float phi) = 0;

protected:
    virtual ~Light() = default;
};

// Each factory answers the light even when Direct3D refused it (getLastError tells), and null
// when there is no console with a 3D screen.
// A point light at `position` shining `range` far.
TORVIK_API Light* newPointLight(const Vector3D& position, const fColor& colour, float range);
// A spot light at `position` shining along `direction`, `range` far, with the cone angles.
TORVIK_API Light* newSpotLight(const Vector3D& position, const Vector3D& direction, const fColor& colour,
    float range, float theta, float phi);
// A directional light shining along `direction` from everywhere.
TORVIK_API Light* newDirectionLight(const Vector3D& direction, const fColor& colour);
// A parallel-point light ("sun"): Direct3D takes its direction from its position, so `direction`
// is kept as the position.
TORVIK_API Light* newSunLight(const Vector3D& direction, const fColor& colour);
TORVIK_API Light* newSunLight(float x, float y, float z, float r, float g, float b);
