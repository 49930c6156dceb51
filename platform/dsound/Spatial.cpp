// The 3D model: inverse-distance attenuation, sound cones and balance panning (Spatial.h).
#include "dsound/Spatial.h"

#include <algorithm>
#include <cmath>

namespace platform::dsound {

namespace {

// Turns a source and a listener into a gain and left/right weights. place works from the offset
// between the two: its length sets the distance gain, its angle to the cone's axis scales that
// gain through coneAttenuation and amplitudeOf, and its sideways share sets the balance. Nothing
// is kept between calls, so the result depends on the arguments alone.
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Decibels (hundredths) by which the cone lowers a source seen at `degrees` off its axis.
float coneAttenuation(const Source3D& source, float degrees)
{
    // Cone angles are full widths, while degrees is measured from the axis, hence the halves. With
    // angles 60 and 120 and an outside volume of -2000, 45 degrees gives -2000 * 15 / 30 = -1000.
    float inside = static_cast<float>(source.insideAngle) / 2;
    float outside = static_cast<float>(source.outsideAngle) / 2;
    if (degrees <= inside)
        return 0;
    if (degrees >= outside)
        return static_cast<float>(source.outsideVolume);
    return static_cast<float>(source.outsideVolume) * (degrees - inside) / (outside - inside);
}

}  // namespace

float amplitudeOf(LONG hundredthsOfDecibel)
{
    if (hundredthsOfDecibel <= DSBVOLUME_MIN)
        return 0;
    if (hundredthsOfDecibel >= 0)
        return 1;
    // 2000 hundredths are a factor of ten: -2000 gives 0.1, -600 about 0.5.
    return std::pow(10.0f, static_cast<float>(hundredthsOfDecibel) / 2000.0f);
}

Placement place(const Source3D& source, const Listener3D& listener, bool muteAtMax)
{
    Placement placement;
    if (source.mode == DS3DMODE_DISABLE)
        return placement;

    // In head-relative mode the source's coordinates are already the listener's own frame.
    bool headRelative = source.mode == DS3DMODE_HEADRELATIVE;
    Vec3 offset = headRelative ? source.position : minus(source.position, listener.position);
    float distance = length(offset);

    float minDistance = std::max(source.minDistance, 0.0f);
    // Raising the maximum to at least the minimum keeps the bounds in the order std::clamp
    // requires.
    float maxDistance = std::max(source.maxDistance, minDistance);
    if (muteAtMax && distance > maxDistance) {
        placement.gain = placement.left = placement.right = 0;
        return placement;
    }
    float clamped = std::clamp(distance, minDistance, maxDistance);
    // With distances 1 to 10, a source at 4 gets 0.25 and one at 20 gets 0.1. The test avoids 0/0
    // when both distance and minimum are zero.
    placement.gain = clamped > 0 ? minDistance / clamped : 1.0f;

    float axisLength = length(source.coneOrientation);
    bool hasCone = source.insideAngle < DS3D_MAXCONEANGLE || source.outsideAngle < DS3D_MAXCONEANGLE;
    if (hasCone && axisLength > 0 && distance > 0) {
        // The angle between the cone's axis and the way from the source to the listener.
        float cosine = -dot(source.coneOrientation, offset) / (axisLength * distance);
        // Rounding can push the cosine just past 1, where acos would return NaN.
        float degrees = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 57.29578f;
        placement.gain *= amplitudeOf(static_cast<LONG>(std::lround(coneAttenuation(source, degrees))));
    }

    float pan = 0;
    if (distance > 0) {
        if (headRelative) {
            pan = offset.x / distance;
        } else {
            // Top (0,1,0) cross front (0,0,1) gives (1,0,0), the right hand. Parallel vectors give
            // length zero and leave the sound centred.
            Vec3 right = cross(listener.top, listener.front);
            float rightLength = length(right);
            if (rightLength > 0)
                pan = dot(offset, right) / (rightLength * distance);
        }
    }
    pan = std::clamp(pan, -1.0f, 1.0f);
    // A pan of 0.5 gives left 0.71 and right 1, since the cap stops the near side from rising
    // above full.
    placement.left = std::min(1.0f, std::sqrt(1.0f - pan));
    placement.right = std::min(1.0f, std::sqrt(1.0f + pan));
    return placement;
}

}  // namespace platform::dsound
