// A unit sphere at the origin for the lit-scene tests: untransformed vertices with normals, and
// triangles wound clockwise as seen from outside (the device culls the other winding).
#pragma once

#include "platform/d3d.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace gfx3dtest {

struct SphereMesh {
    std::vector<D3DVERTEX> vertices;
    std::vector<WORD> indices;

    SphereMesh(int rings = 32, int segments = 64)
    {
        for (int i = 0; i <= rings; ++i) {
            double theta = std::numbers::pi * i / rings;
            for (int j = 0; j <= segments; ++j) {
                double phi = 2 * std::numbers::pi * j / segments;
                D3DVERTEX v{};
                v.nx = static_cast<float>(std::sin(theta) * std::cos(phi));
                v.ny = static_cast<float>(std::cos(theta));
                v.nz = static_cast<float>(std::sin(theta) * std::sin(phi));
                v.x = v.nx, v.y = v.ny, v.z = v.nz;
                vertices.push_back(v);
            }
        }
        auto at = [&](int i, int j) { return static_cast<WORD>(i * (segments + 1) + j); };
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j)
                for (WORD k :
                    {at(i, j), at(i, j + 1), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)})
                    indices.push_back(k);
    }
};

}  // namespace gfx3dtest
