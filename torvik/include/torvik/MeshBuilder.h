// MeshBuilder: the editable form of a 3D model, a list of vertices (position and texture
// coordinates), a list of triangles indexing them and a list of named materials, in the orders
// they were added (a vertex's or material's index is its position in its list). Finalising a
// builder welds coincident positions, computes vertex normals with a smoothing angle, merges
// corners that came out identical and groups the triangles by material.
//
// Builders are made by newMeshBuilder and ended by `release`; they are not entered in the
// interface tracking. Results: an operation returns the builder's last error after its work, so
// 0 while nothing has failed. The last error is sticky until `clear` (or a new finalisation).
#pragma once

#include "torvik/Export.h"
#include "torvik/Math3D.h"
#include "torvik/Tracked.h"

struct D3DMATERIAL;
class Mesh;
class Texture;

// The listener of a long builder operation (the oriented and reduced copies), supplied by the
// caller and called on the caller's thread.
class TORVIK_API ProgressListener {
public:
    // 0: the work done so far, from 0 on (the reduced copy's values may pass 1).
    virtual void progress(float fraction) = 0;

protected:
    // Listeners are the caller's, never deleted through this interface.
    virtual ~ProgressListener() = default;
};

// Library result codes of the mesh builder.
constexpr int TORVIK_BUILDER_OUT_OF_MEMORY = -1120;
constexpr int TORVIK_NO_MATERIAL = -1104;
constexpr int TORVIK_MATERIAL_REFUSED = -1110;
// An index out of range (setVertexUV, a face naming a missing vertex), and the code of the
// "Finalize: Double   Face <-> Material" error line.
constexpr int TORVIK_BAD_INDEX = -1;

// The builder's operations come in this order (0 release, 1 getTypeName "MeshBuilder").
class TORVIK_API MeshBuilder : public Tracked {
public:
    // 2: empties the vertices, faces and materials; the last error becomes 0.
    virtual int clear() = 0;
    // 3: the last error.
    virtual int getLastError() = 0;
    // 4: appends a vertex at `position` with the texture coordinates uv[0], uv[1].
    virtual int addVertex(const Vector3D* position, const float* uv) = 0;
    // 5: the number of vertices.
    virtual int getVertexCount() = 0;
    // 6: replaces the texture coordinates of vertex `index`; -1 (and nothing changes) when
    // `index` is negative or not below the vertex count.
    virtual int setVertexUV(int index, const float* uv) = 0;
    // 7: appends the triangle i0, i1, i2 with material index `material` and no material name.
    // Vertex indices are 16-bit: a negative short stands for 32768-65535.
    virtual int addFace(short i0, short i1, short i2, int material) = 0;
    // 8: appends a triangle with a material name; an empty name with a negative `material`
    // makes the material index 0. A face belongs to the material of its index or, failing that,
    // to the material of its name.
    virtual int addNamedFace(short i0, short i1, short i2, const char* materialName, int material) = 0;
    // 9: appends a one-frame material (its record copied); an empty or null name becomes the
    // next automatic name, "DXGLMATNUM" and a process-wide count (DXGLMATNUM0, DXGLMATNUM1, ...).
    // `texture` is not owned; `smooth` non-zero asks for Gouraud shading, zero for flat.
    virtual int addMaterial(const char* name, const D3DMATERIAL* material, Texture* texture, int smooth) = 0;
    // 10: appends a material from three 16-bit pixels of the console screen's format (each
    // 8-bit component c becomes c / 256): diffuse and ambient, specular, emissive.
    virtual int addColorMaterial(const char* name, unsigned diffuse, unsigned specular, unsigned emissive,
        float power, Texture* texture, int smooth)
        = 0;
    // 11: replaces the content with the mesh's: its materials (first frame, no texture, smooth),
    // its vertices placed by its matrix (normals dropped) and its triangles with their materials.
    virtual int loadFromMesh(const Mesh* mesh) = 0;
    // 12: a new builder, a copy of this one in which every face whose winding disagrees with the
    // outside of the model has its first two indices exchanged (decided by test lines cast from
    // the face through the others); logs the count at level 3 ("3 Faces flipped normal.").
    // Reports to `listener` (may be null) before each face. Null when the copy cannot be made
    // or a face names a missing vertex. This builder is unchanged; the caller owns the copy.
    virtual MeshBuilder* newOrientedCopy(ProgressListener* listener) = 0;
    // 13: a new builder with all vertices and materials and fewer faces: up to
    // vertexCount x (1 - ratio) of the shortest edges, in order of length (equal lengths in face
    // order), collapse with their two faces into their midpoint (the vertices stay, moved; faces left without
    // area go). Null when `ratio` is outside 0.25-0.98, a face names a missing vertex or the builder cannot
    // be made. This builder is unchanged; the caller owns the copy.
    virtual MeshBuilder* newReducedCopy(float ratio, ProgressListener* listener) = 0;
    // 14: stores the billboard flag (a finalised billboard builder faces the camera) and returns
    // it. 15: the flag.
    virtual int setBillboard(int flag) = 0;
    virtual int isBillboard() = 0;
    // 16: a new mesh: positions whose squared distance is at most `weld` are one (weld 0 joins
    // equal positions, a negative weld none); a corner's normal averages the faces at its
    // position within `smoothAngle` radians of its own face (pi or more: one normal per vertex);
    // corners left equal merge; faces are grouped by material (by index, else by name). Null
    // without a 3D screen (last error unchanged), or with the last error: -1 for faces naming
    // missing vertices, no faces or more than 65535 vertices; -1104/-1110 for refused materials;
    // a Direct3D result for a refused vertex buffer. The builder's lists stay as they are.
    virtual Mesh* finalize(float weld, float smoothAngle) = 0;
    // 17: fills this (empty) builder with a cube of edge `size` in the material "Plain" of the
    // 16-bit pixel `colour` and finalises it without welding, one normal per corner.
    virtual Mesh* makeCube(unsigned colour, float size) = 0;
    // 18: a sphere of `radius` at `position` (8 rings, 138 vertices) in the material "White"
    // with `texture`; `inside` non-zero turns its faces inwards and makes it glow. The lists are
    // not used.
    virtual Mesh* makeSphere(const Vector3D* position, float radius, Texture* texture, int inside) = 0;
    // 19: a disc of `radius` at `position` facing the camera, glowing in the 8-bit components.
    virtual Mesh* makeBillboardDisc(const Vector3D* position, float radius, int red, int green, int blue) = 0;

protected:
    virtual ~MeshBuilder() = default;
};

// A new builder, empty or holding copies of `other`'s vertices, faces and materials (frames,
// durations, texture and smooth flag) in the same orders; the billboard flag is not copied.
// Null only when memory runs out.
TORVIK_API MeshBuilder* newMeshBuilder(const MeshBuilder* other = nullptr);
// A new builder holding what loadFromMesh reads from `mesh`.
TORVIK_API MeshBuilder* newMeshBuilder(const Mesh* mesh);
