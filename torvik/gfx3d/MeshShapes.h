// The builder's ready-made shapes: the eight-cornered cube, the latitude-longitude sphere and the
// camera-facing disc, as vertex, face and material lists (or, for the sphere, finished arrays).
// Stands on the mesh builder and the Direct3D stand-in's vertex record.
#pragma once

#include "gfx3d/MeshBuilderImpl.h"

// Fills `builder` (which should be empty) with the cube of edge `size` centred on the origin in
// the material "Plain" of the 16-bit pixel `colour`, eight vertices and twelve faces.
int fillCube(MeshBuilderImpl& builder, unsigned colour, float size);

// Fills `builder` with the disc of `radius` in the x-y plane: the material "BILLBOARDMATERIAL"
// glowing in the 8-bit components (low bytes of red, green, blue), a centre and 20 rim vertices.
int fillBillboardDisc(MeshBuilderImpl& builder, float radius, int red, int green, int blue);

// A sphere of `radius` with `rings` rings of 2 * rings + 1 vertices from the north down to the
// south pole, then the two poles: rings * (2 * rings + 1) + 2 vertices, 12 * rings^2 indices.
void generateSphere(
    float radius, int rings, std::vector<D3DVERTEX>& vertices, std::vector<std::uint16_t>& indices);
