// Loading X files: every mesh of a DirectX "X" file (text, binary or compressed) into one Mesh,
// with the file's materials and the textures it names fetched from a texture cache. Writing a
// mesh as an X file is the mesh's own saveX.
#pragma once

#include "torvik/Export.h"
#include "torvik/Math3D.h"

class Mesh;
class TextureCache;

// Loads `fileName`: every mesh of the file in file order, its vertices moved by the matrices
// inside the mesh and then by `placement`, faces split into triangles, materials (unnamed ones
// named "Mat0", "Mat1", ... per load; a second, different material under a name already taken
// named name#2, name#3, ...) with the textures `cache` (null: the console's cache, when
// there is one) finds for their file names, all finalised together with shared, smoothed
// vertices. 0, with `mesh` set to the new mesh (null when finalising failed, for instance without
// a 3D screen); otherwise the X file parser's first failure, and `mesh` is left as it was.
TORVIK_API long loadXFile(
    const char* fileName, Mesh*& mesh, TextureCache* cache, const Matrix3D& placement, int smooth);
// The same with the placement diag(scale, scale, scale, 1).
TORVIK_API long loadXFile(const char* fileName, Mesh*& mesh, TextureCache* cache, float scale, int smooth);
