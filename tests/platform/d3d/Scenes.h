// Scenes the device and Mesa's GL both render: geometry, transforms, material, lights, fog and
// texture in the device's terms; MesaPeer.cpp sets up the same in GL's fixed-function pipeline.
#pragma once

#include "platform/d3d.h"

#include <cstdint>
#include <vector>

struct Scene {
    int width = 160, height = 120;
    D3DMATRIX world{}, view{}, projection{};
    D3DMATERIAL material{};
    std::vector<D3DLIGHT2> lights;
    DWORD ambient = 0;
    bool specular = false;
    bool fog = false;
    float fogStart = 0, fogEnd = 1;
    DWORD fogColour = 0;
    DWORD clearColour = 0;
    bool cull = true;
    // Untransformed, lit vertices, or vertices already on the screen.
    std::vector<D3DVERTEX> vertices;
    std::vector<D3DTLVERTEX> screenVertices;
    std::vector<WORD> indices;
    // The texture (5-6-5), its mipmap levels from the top; none when empty.
    int textureWidth = 0, textureHeight = 0;
    std::vector<std::vector<uint16_t>> levels;
    bool colourKey = false;
    uint16_t key = 0;
};

// The fixed projection of the library's cameras (near 1, far 150000, a 4:3 picture).
D3DMATRIX cameraProjection();
D3DMATRIX identityMatrix();
D3DMATRIX translation(float x, float y, float z);

// A unit sphere at (0, 0, 4) before a camera at the origin, wound for the default culling.
Scene litSphere(const D3DLIGHT2& light);
D3DLIGHT2 lightOf(D3DLIGHTTYPE type);
// A checkered floor receding into linear fog, texture alone (as the software device sets it).
Scene foggedFloor();
// A screen-space quad with a keyed sprite texture over a coloured background.
Scene keyedSprite();

// The scene as the device draws it, as 0x00RRGGBB words, top row first.
std::vector<uint32_t> renderWithMesa(const Scene& scene);
