// The 3D model of the mixer: what a buffer's position, cone and distances and the listener's
// place and head orientation make of its loudness and left/right balance. Coordinates are
// left-handed as on the original platform (x right, y up, z ahead).
#pragma once

#include "platform/dsound.h"

namespace platform::dsound {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Source3D {
    Vec3 position;
    Vec3 velocity;
    Vec3 coneOrientation{0, 0, 1};
    DWORD insideAngle = DS3D_MAXCONEANGLE;
    DWORD outsideAngle = DS3D_MAXCONEANGLE;
    LONG outsideVolume = DSBVOLUME_MAX;
    float minDistance = DS3D_DEFAULTMINDISTANCE;
    float maxDistance = DS3D_DEFAULTMAXDISTANCE;
    DWORD mode = DS3DMODE_NORMAL;
};

struct Listener3D {
    Vec3 position;
    Vec3 velocity;
    Vec3 front{0, 0, 1};
    Vec3 top{0, 1, 0};
};

// Loudness (distance and cone) and the weights of the left and right output channels.
struct Placement {
    float gain = 1;
    float left = 1;
    float right = 1;
};

// Inverse distance from the minimum distance on, constant past the maximum distance (silent
// there with `muteAtMax`); the cone's inside angle at full, its outside angle at the outside
// volume, decibels interpolated between; balance from the direction of the source relative to
// the listener's right hand (the far ear falls off, the near one stays at full). A disabled
// buffer is placed at full in the middle.
Placement place(const Source3D& source, const Listener3D& listener, bool muteAtMax);

// Hundredths of a decibel to an amplitude factor; -10000 and below are silence.
float amplitudeOf(LONG hundredthsOfDecibel);

}  // namespace platform::dsound
