// Mesh: a finished, renderable model made by a MeshBuilder: vertices, 16-bit indices grouped by
// material, a table of materials (each with its own vertex buffer and, optionally, frames of an
// animation), a transform and a collision model. A billboard mesh always turns its face (+z) to
// the current camera. Meshes are ended by `release`.
//
// The transform follows the 3D layer's conventions (row vectors: the fourth row is the position,
// the third the forward direction, the second the up direction).
#pragma once

#include "torvik/Export.h"
#include "torvik/Math3D.h"
#include "torvik/Object3D.h"

#include <cstdint>
#include <iosfwd>

class SoundBuffer;

// What getData hands out for each vertex: its position and texture coordinates.
struct MeshVertexData {
    // The position in the mesh's own space.
    //@{
    float x, y, z;
    //@}
    // The texture coordinates.
    //@{
    float tu, tv;
    //@}
};
// What getData hands out for each triangle.
struct MeshFaceData {
    // The triangle's three vertices, indexes into the vertex records.
    std::uint16_t index[3];
    // The material whose index range holds the triangle.
    std::uint16_t material;
};
// What getData hands out for each material: its colours and the specular power.
struct MeshMaterialData {
    // The diffuse, ambient, specular and emissive colours.
    //@{
    fColor diffuse, ambient, specular, emissive;
    //@}
    // The sharpness of the specular highlight.
    float power;
};
static_assert(sizeof(MeshVertexData) == 20 && sizeof(MeshFaceData) == 8 && sizeof(MeshMaterialData) == 68);

// The mesh's operations come in this order (0 release, 1 getTypeName "Mesh").
class TORVIK_API Mesh : public Object3D {
public:
    // 2: draws the mesh with `world` (null: its own matrix), or adds it to the 3D screen's batch
    // while one is collected; the last error (drawing failures stay with the materials).
    virtual int render(const Matrix3D* world) = 0;
    // 3: the result of making the mesh (0, or the failure that stopped it).
    virtual int getLastError() = 0;
    // 4: puts a 3D sound at the mesh's position, pointing back along its forward direction; the
    // sound's result (-1 for no sound).
    virtual int placeSound(SoundBuffer* sound) = 0;
    // 5: whether this mesh placed by `mine` and `other` placed by `others` touch: 1 (they do), 0,
    // or a negated collision code (-3 when a mesh has no collision model, -2 out of memory,
    // -1 for a null argument). The 3 x 3 block of a placement is taken as a rotation of column
    // vectors, and its scale applies on top of any scale the block holds.
    virtual int collideAt(const Placement* mine, Mesh* other, const Placement* others) = 0;
    // 6: as collideAt with both meshes' own placements when `others` is null; otherwise this mesh
    // sits at the origin, scaled by its scale factor (in the block and again as the scale), and
    // `other` at `others`.
    virtual int collide(Mesh* other, const Placement* others) = 0;
    // 7: moves every material's animation on by `seconds`; 0.
    virtual int animate(float seconds) = 0;
    // 8-9: the bounding radius, the largest distance of a vertex from the model's origin.
    virtual float getRadius() = 0;
    virtual int setRadius(float radius) = 0;
    // 10: writes the mesh in its own coordinates as a text X file: the materials (first frame,
    // named Material0, Material1, ...), one frame holding the mesh, its triangles, the material
    // of each triangle and the texture coordinates. The stream's buffer is given the classic
    // locale and its fixed-notation flag is set (both stay). 0.
    virtual int saveX(std::ostream& out) = 0;
    // 11: the counts and, into arrays the caller sizes by those counts, the vertices, triangles
    // and materials (first frame); any pointer may be null and is skipped. 0.
    virtual int getData(MeshVertexData* vertices, int* vertexCount, MeshFaceData* faces, int* faceCount,
        MeshMaterialData* materials, int* materialCount)
        = 0;
    // 12-13: the position (fourth row) set, or moved by a difference; 0.
    virtual int setPosition(float x, float y, float z) = 0;
    virtual int move(float dx, float dy, float dz) = 0;
    // 14: turns the mesh about its own x, then y, then z axis (radians); a zero angle is skipped,
    // so rotate(0, 0, 0) changes nothing. The position stays. 0.
    virtual int rotate(float ax, float ay, float az) = 0;
    // 15: takes the other object's matrix (not its scale factor); null changes nothing. 0.
    virtual int copyTransform(const Object3D* other) = 0;
    // 16-17: the third and second rows times `length` (not normalised).
    virtual Vector3D getForward(float length) = 0;
    virtual Vector3D getUp(float length) = 0;
    // 18: matrix = matrix * diag(s, s, s, 1), so the position scales too; the scale factor is
    // multiplied by s. 0.
    virtual int scale(float s) = 0;
    // 19: matrix = matrix * m (null changes nothing). 0.
    virtual int transform(const Matrix3D* m) = 0;

protected:
    virtual ~Mesh() = default;
};
