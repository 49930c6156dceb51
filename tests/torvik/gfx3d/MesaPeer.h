// Mesa's fixed-function OpenGL pipeline on llvmpipe (OSMesa), the peer of the lit-scene tests:
// the same sphere, camera and light as the library's scene, rendered into a 5-6-5 picture.
#pragma once

#include "SphereMesh.h"

#include <cstdint>
#include <vector>

namespace gfx3dtest {

// One light as OpenGL takes it: the position (w = 0: a direction the light comes from), the
// spot direction and cut-off (degrees from the axis; 180: no cone) and linear attenuation.
struct MesaLight {
    float position[4];
    float spotDirection[3] = {0, 0, 1};
    float spotCutoff = 180;
    float linearAttenuation = 0;
};

// The sphere seen by an eye at (0, 0, -4) looking along +z with +y up through the camera's fixed
// projection, white and lit by `light` alone on `background` (0x00RRGGBB), width x height,
// top row first. Empty when OSMesa cannot make a context.
std::vector<uint16_t> renderWithMesa(
    const SphereMesh& sphere, const MesaLight& light, unsigned background, int width, int height);

// The peak signal-to-noise ratio in dB of two 5-6-5 pictures, over their 8-bit red, green and
// blue; infinity when they are equal.
double psnr565(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b);

}  // namespace gfx3dtest
