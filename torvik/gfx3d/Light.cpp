// Lights: construction and placement, the description `update` writes, the range and cone
// checks, and the exported factories of the four kinds.
#include "gfx3d/LightImpl.h"

#include "core/Tracking.h"
#include "gfx3d/Screen3DImpl.h"
#include "torvik/Drawable.h"
#include "torvik/Report.h"

#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

// Direct3D's largest light range: the square root of the largest float.
const float largestRange = std::sqrt(FLT_MAX);
// Compared as a float, so that the caller's pi (the float nearest it, a little above) passes.
constexpr float halfTurn = static_cast<float>(std::numbers::pi);

D3DVECTOR toD3D(float x, float y, float z)
{
    D3DVECTOR v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

}  // namespace

// The rows of `placement` carry everything update needs to place the light: the third is its
// direction and the fourth its position. If Direct3D refuses the light, `light` stays null and
// lastResult keeps the reason.
LightImpl::LightImpl(
    IDirect3D3* direct3D, int type, const fColor& colour, const Vector3D& position, const Vector3D& direction)
    : type(type)
    , colour(colour)
{
    lastResult = direct3D->CreateLight(&light, nullptr);
    if (FAILED(lastResult)) {
        light = nullptr;
        return;
    }
    Matrix3x3 rows = orientation(direction, {0, 1, 0});
    Matrix3D& m = placement.matrix;
    m._11 = rows._11, m._12 = rows._12, m._13 = rows._13;
    m._21 = rows._21, m._22 = rows._22, m._23 = rows._23;
    m._31 = rows._31, m._32 = rows._32, m._33 = rows._33;
    m._41 = position.x, m._42 = position.y, m._43 = position.z;
    update();
    ReportInfo("Created Light.", 1);
}

LightImpl::~LightImpl()
{
    if (light)
        light->Release();
}

int LightImpl::release()
{
    // The object deletes itself once unregisterInterface answers 0, so the caller must not use the
    // pointer after its last release.
    if (unregisterInterface(this) == 0)
        delete this;
    return 0;
}

const char* LightImpl::getTypeName() { return "Light"; }
HRESULT LightImpl::getLastError() { return lastResult; }

// The setters only store values; this sends them all to Direct3D at once. Changes to colour,
// range, angles or the placement matrix do not show until it is called.
HRESULT LightImpl::update()
{
    // A light Direct3D refused keeps that refusal.
    if (!light)
        return lastResult;
    const Matrix3D& m = placement.matrix;
    description = {};
    description.dwSize = sizeof description;
    description.dltType = static_cast<D3DLIGHTTYPE>(type);
    description.dcvColor.r = colour.r;
    description.dcvColor.g = colour.g;
    description.dcvColor.b = colour.b;
    description.dcvColor.a = 0.0f;
    description.dvPosition = toD3D(m._41, m._42, m._43);
    description.dvDirection = toD3D(m._31, m._32, m._33);
    description.dvRange = range;
    description.dvFalloff = 0.0f;
    description.dvAttenuation0 = 0.0f;
    // Of the three attenuation terms only the linear one is used.
    description.dvAttenuation1 = 1.0f;
    description.dvAttenuation2 = 0.0f;
    description.dvTheta = theta;
    description.dvPhi = phi;
    description.dwFlags = D3DLIGHT_ACTIVE;
    return lastResult = light->SetLight(&description);
}

int LightImpl::setColor(float r, float g, float b)
{
    colour.r = r;
    colour.g = g;
    colour.b = b;
    return 0;
}

int LightImpl::setRange(float newRange)
{
    // These two kinds shine evenly at any distance, so a range has no meaning for them.
    if (type == D3DLIGHT_DIRECTIONAL || type == D3DLIGHT_PARALLELPOINT)
        return TORVIK_CANNOT_OFFER;
    // A negative range asks for the largest one: -1 gives about 1.8e19. NaN fails the comparison
    // and ends there too, while 0 is kept as given.
    range = newRange >= 0.0f ? newRange : largestRange;
    return 0;
}

int LightImpl::setSpotAngles(float newTheta, float newPhi)
{
    if (type != D3DLIGHT_SPOT)
        return TORVIK_CANNOT_OFFER;
    // Written as a negated chain so that NaN is refused as well. Angles 0.5 and 1.0 pass; 1.0 and
    // 0.5 do not, and the old pair then stays.
    if (!(0.0f <= newTheta && newTheta <= newPhi && newPhi <= halfTurn))
        return TORVIK_BAD_SPOT_ANGLES;
    theta = newTheta;
    phi = newPhi;
    return 0;
}

namespace {

// Null means there is no 3D screen to make a light with. A light that Direct3D refused is still
// registered and returned, with the failure in getLastError.
LightImpl* makeLight(int type, const fColor& colour, const Vector3D& position, const Vector3D& direction)
{
    Screen3DImpl* screen = currentScreen3D();
    if (!screen || !screen->getDirect3D())
        return nullptr;
    auto* light = new LightImpl(screen->getDirect3D(), type, colour, position, direction);
    registerInterface(light);
    return light;
}

}  // namespace

Light* newPointLight(const Vector3D& position, const fColor& colour, float range)
{
    // A point light shines all ways, so the direction is only a filler. It must not be parallel to
    // the (0, 1, 0) up vector the constructor passes to orientation.
    LightImpl* light = makeLight(D3DLIGHT_POINT, colour, position, {-1, 0, 0});
    if (light) {
        light->setRange(range);
        // The constructor has already sent a description without the caller's range, so a second
        // update is needed.
        light->update();
    }
    return light;
}

Light* newSpotLight(const Vector3D& position, const Vector3D& direction, const fColor& colour, float range,
    float theta, float phi)
{
    LightImpl* light = makeLight(D3DLIGHT_SPOT, colour, position, direction);
    if (light) {
        light->setRange(range);
        // Angles that are refused leave the light with the theta and phi it was built with; the
        // range is still applied.
        light->setSpotAngles(theta, phi);
        light->update();
    }
    return light;
}

Light* newDirectionLight(const Vector3D& direction, const fColor& colour)
{
    // A directional light has no place of its own, so the origin will do.
    return makeLight(D3DLIGHT_DIRECTIONAL, colour, {0, 0, 0}, direction);
}

Light* newSunLight(const Vector3D& direction, const fColor& colour)
{
    // The vector goes in as the position: a parallel-point light sends parallel rays from its
    // position towards the origin of what it lights. Given (0, 100, 0), it stands above and shines
    // down.
    return makeLight(D3DLIGHT_PARALLELPOINT, colour, direction, {-1, 0, 0});
}

Light* newSunLight(float x, float y, float z, float r, float g, float b)
{
    return newSunLight(Vector3D(x, y, z), fColor(r, g, b));
}
