// MeshImpl: rendering (direct or batched, billboards facing the camera), sound placement,
// collision with the placement rule, animation, data read-back and the transforms.
#include "gfx3d/MeshImpl.h"

#include "core/Tracking.h"
#include "gfx3d/Screen3DImpl.h"
#include "torvik/Camera.h"
#include "torvik/SoundBuffer.h"

#include <cmath>
#include <new>

namespace {

// Draws a mesh, tests it for collisions and moves it, all from one geometry and one placement. A
// producer sets the geometry, adds the materials and then builds the vertex buffers, in that
// order, because each material takes its slice of the index list by position. Rendering either
// queues the mesh in the screen's batch or sets the world transform and draws material by
// material. Movement changes only the placement matrix and its scale; the vertices stay in model
// space.
D3DMATRIX* d3d(const Matrix3D& m) { return reinterpret_cast<D3DMATRIX*>(const_cast<Matrix3D*>(&m)); }

// The 3x3 part is copied as it stands, with any factor that `scale` has multiplied into it, and
// the same factor is also passed separately.
platform::collide::Pose poseOf(const Placement& placement)
{
    const Matrix3D& m = placement.matrix;
    const float* e = &m._11;
    platform::collide::Pose pose{};
    // The step of 4 skips the matrix's fourth column.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            pose.rotation[i][j] = e[i * 4 + j];
    pose.translation[0] = m._41, pose.translation[1] = m._42, pose.translation[2] = m._43;
    pose.scale = placement.scale;
    return pose;
}

}  // namespace

MeshImpl::MeshImpl(bool billboard)
    : billboard(billboard)
{
}

// The mesh is deleted only when tracking reports no remaining registration, so it must have been
// registered when it was handed out.
int MeshImpl::release()
{
    if (unregisterInterface(this) == 0)
        delete this;
    return 0;
}

const char* MeshImpl::getTypeName() { return "Mesh"; }
int MeshImpl::getLastError() { return lastError; }

// A null `world` means the mesh's own placement. The results of the transform and the draws are
// not returned; the caller gets the stored last error.
int MeshImpl::render(const Matrix3D* world)
{
    Screen3DImpl* screen = currentScreen3D();
    if (!screen || !screen->getDevice())
        return lastError;
    // While batching nothing is drawn here, so the matrix goes along with the mesh and the
    // placement may change afterwards only as far as the batch's own entry allows.
    if (screen->isBatching()) {
        screen->getBatch().add(this, world ? *world : placement.matrix);
        return lastError;
    }
    applyWorldTransform(world);
    IDirect3DDevice3* device = screen->getDevice();
    for (auto& material : materials) {
        material->select(device);
        material->draw(device, *screen);
    }
    return lastError;
}

// Sets the matrix that the following draws use. A billboard keeps only the position of the chosen
// matrix; its rotation is replaced by one that faces the camera, and its size comes from
// `placement.scale` even when `world` is given.
HRESULT MeshImpl::applyWorldTransform(const Matrix3D* world)
{
    Screen3DImpl* screen = currentScreen3D();
    if (!screen || !screen->getDevice())
        return D3DERR_INVALID_DEVICE;
    const Matrix3D& own = world ? *world : placement.matrix;
    Camera* camera = screen->getCamera();
    if (!billboard || !camera)
        return screen->getDevice()->SetTransform(D3DTRANSFORMSTATE_WORLD, d3d(own));
    // The third row points from the mesh to the camera. With the mesh at the origin, the camera at
    // (0, 0, -10) and a scale of 2, the rows become (-2, 0, 0), (0, 2, 0) and (0, 0, -2).
    Vector3D p(own._41, own._42, own._43);
    Matrix3x3 r = scale3(facingRotation(camera->getPosition() - p), placement.scale);
    Matrix3D facing{r._11, r._12, r._13, 0, r._21, r._22, r._23, 0, r._31, r._32, r._33, 0, p.x, p.y, p.z, 1};
    return screen->getDevice()->SetTransform(D3DTRANSFORMSTATE_WORLD, d3d(facing));
}

int MeshImpl::batchMaterialCount() { return getMaterialCount(); }
Texture* MeshImpl::batchMaterialTexture(int material) { return materials[material]->getTexture(); }

// Does not set the world transform, unlike `render`, so the caller must have applied it. The
// material index is not checked.
HRESULT MeshImpl::drawBatchMaterial(int material, IDirect3DDevice3* device)
{
    Screen3DImpl* screen = currentScreen3D();
    if (!screen)
        return D3DERR_INVALID_DEVICE;
    materials[material]->select(device);
    return materials[material]->draw(device, *screen);
}

// The sound faces against the mesh's third row, and a failed position leaves the direction unset.
int MeshImpl::placeSound(SoundBuffer* sound)
{
    if (!sound)
        return -1;
    const Matrix3D& m = placement.matrix;
    if (int result = sound->setPosition(m._41, m._42, m._43))
        return result;
    return sound->setDirection(-m._31, -m._32, -m._33, 1.0f);
}

// A negative result is an error and zero or more is the number of contacts, which is why the
// collision code's error has its sign flipped. `other` must be a MeshImpl, as the cast is
// unchecked.
int MeshImpl::collideAt(const Placement* mine, Mesh* other, const Placement* others)
{
    if (!mine || !other || !others)
        return -1;
    auto& otherMesh = *static_cast<MeshImpl*>(other);
    ensureCollisionModel();
    otherMesh.ensureCollisionModel();
    int contacts = 0;
    int result = platform::collide::collide(poseOf(*mine), collisionModel, poseOf(*others),
        otherMesh.collisionModel, platform::collide::firstContact, &contacts);
    return result != 0 ? -result : contacts;
}

// Without `others` both meshes are tested where they stand. With it, this mesh is put at the
// origin, unrotated and with only its scale, so `others` has to be given relative to that frame.
int MeshImpl::collide(Mesh* other, const Placement* others)
{
    if (!other)
        return -1;
    if (!others)
        return collideAt(&placement, other, &other->getPlacement());
    Placement mine{scaleMatrix(identityMatrix, placement.scale), placement.scale};
    return collideAt(&mine, other, others);
}

int MeshImpl::animate(float seconds)
{
    for (auto& material : materials)
        material->advance(seconds);
    return 0;
}

float MeshImpl::getRadius() { return geometry.radius; }

int MeshImpl::setRadius(float radius)
{
    geometry.radius = radius;
    return 0;
}

// The counts are in indices, not triangles, and each material owns the run after the previous one.
// With counts 6 and 3, triangle 1 starts at index 3 and belongs to material 0, while triangle 2
// starts at index 6 and belongs to material 1.
int MeshImpl::materialOfTriangle(int triangle) const
{
    int start = 0;
    for (std::size_t m = 0; m < geometry.materialIndexCounts.size(); ++m) {
        int end = start + geometry.materialIndexCounts[m];
        if (triangle * 3 >= start && triangle * 3 < end)
            return static_cast<int>(m);
        start = end;
    }
    return -1;
}

// Each pointer may be null, so a caller can ask for the counts first, allocate, and call again for
// the data. Array sizes are not checked: each array must hold the full count.
int MeshImpl::getData(MeshVertexData* vertices, int* vertexCount, MeshFaceData* faces, int* faceCount,
    MeshMaterialData* materialData, int* materialCount)
{
    const int triangles = static_cast<int>(geometry.indices.size() / 3);
    if (vertexCount)
        *vertexCount = static_cast<int>(geometry.vertices.size());
    if (faceCount)
        *faceCount = triangles;
    if (materialCount)
        *materialCount = getMaterialCount();
    if (vertices)
        for (std::size_t i = 0; i < geometry.vertices.size(); ++i) {
            const D3DVERTEX& v = geometry.vertices[i];
            vertices[i] = {v.x, v.y, v.z, v.tu, v.tv};
        }
    if (faces)
        for (int t = 0; t < triangles; ++t) {
            const std::uint16_t* index = &geometry.indices[t * 3];
            faces[t] = {{index[0], index[1], index[2]}, static_cast<std::uint16_t>(materialOfTriangle(t))};
        }
    if (materialData)
        for (int m = 0; m < getMaterialCount(); ++m) {
            D3DMATERIAL record{};
            // Only the first frame of an animated material is reported.
            materials[m]->getFrameData(&record, 0);
            auto colour = [](const D3DCOLORVALUE& c) { return fColor(c.r, c.g, c.b, c.a); };
            materialData[m] = {colour(record.diffuse), colour(record.ambient), colour(record.specular),
                colour(record.emissive), record.power};
        }
    return 0;
}

int MeshImpl::setPosition(float x, float y, float z)
{
    placement.matrix._41 = x, placement.matrix._42 = y, placement.matrix._43 = z;
    return 0;
}

int MeshImpl::move(float dx, float dy, float dz)
{
    placement.matrix._41 += dx, placement.matrix._42 += dy, placement.matrix._43 += dz;
    return 0;
}

// Each rotation is multiplied on the left, so it acts before the existing placement: the mesh
// turns about its own axes and its position stays. With all three angles set, a point is turned
// about z, then y, then x. A zero angle skips its product and the rounding that comes with it.
int MeshImpl::rotate(float ax, float ay, float az)
{
    if (ax != 0.0f)
        placement.matrix = multiply(rotationX(ax), placement.matrix);
    if (ay != 0.0f)
        placement.matrix = multiply(rotationY(ay), placement.matrix);
    if (az != 0.0f)
        placement.matrix = multiply(rotationZ(az), placement.matrix);
    return 0;
}

int MeshImpl::copyTransform(const Object3D* other)
{
    if (other)
        placement.matrix = other->getMatrix();
    return 0;
}

// The row carries the mesh's scale, so a length of 1 on a mesh scaled by 2 gives a vector of
// length 2.
Vector3D MeshImpl::getForward(float length)
{
    const Matrix3D& m = placement.matrix;
    return {length * m._31, length * m._32, length * m._33};
}

Vector3D MeshImpl::getUp(float length)
{
    const Matrix3D& m = placement.matrix;
    return {length * m._21, length * m._22, length * m._23};
}

// Multiplying on the right scales the position too: a mesh at (1, 2, 3) scaled by 2 moves to (2,
// 4, 6). `placement.scale` keeps the running product for billboards and collisions, and the stored
// radius is left as it was.
int MeshImpl::scale(float s)
{
    Matrix3D diagonal = identityMatrix;
    diagonal._11 = diagonal._22 = diagonal._33 = s;
    placement.matrix = multiply(placement.matrix, diagonal);
    placement.scale *= s;
    return 0;
}

// Applied after the existing placement, so `m` works in world space and moves the position as
// well.
int MeshImpl::transform(const Matrix3D* m)
{
    if (m)
        placement.matrix = multiply(placement.matrix, *m);
    return 0;
}

// Has to come before the first collision test, because the collision model is built once from the
// geometry of that moment.
void MeshImpl::setGeometry(MeshGeometry&& made) { geometry = std::move(made); }

// The returned reference stays valid when more materials are added, since the vector holds
// pointers and not the materials themselves.
MeshMaterial& MeshImpl::addMaterial(std::string name, int frameCapacity, Texture* texture, int smooth)
{
    materials.push_back(std::make_unique<MeshMaterial>(std::move(name), frameCapacity, texture, smooth));
    return *materials.back();
}

// Hands each material its own run of the index list, starting at the sum of the earlier counts. A
// material without a count gets an empty run, and the first failure stops the loop and becomes the
// last error.
HRESULT MeshImpl::buildVertexBuffers()
{
    Screen3DImpl* screen = currentScreen3D();
    if (!screen || !screen->getDirect3D())
        return lastError = D3DERR_INVALID_DEVICE;
    int start = 0;
    for (std::size_t m = 0; m < materials.size(); ++m) {
        int count = m < geometry.materialIndexCounts.size() ? geometry.materialIndexCounts[m] : 0;
        HRESULT result = materials[m]->buildVertexBuffer(geometry.vertices, geometry.indices.data() + start,
            count, screen->getDirect3D(), screen->isSoftware() != 0);
        if (result != 0)
            return lastError = result;
        start += count;
    }
    return 0;
}

void MeshImpl::ensureCollisionModel()
{
    if (collisionModelTried)
        return;
    // Set before the work so that a failed build is not tried again at every collision test.
    collisionModelTried = true;
    if (collisionModel.beginModel() != platform::collide::ok)
        return;
    // Comparing `t + 2` keeps an empty list or an incomplete last triple out of the loop. The
    // corners are in model space; the pose given at each test places them.
    for (std::size_t t = 0; t + 2 < geometry.indices.size(); t += 3) {
        double corners[3][3];
        for (int k = 0; k < 3; ++k) {
            const D3DVERTEX& v = geometry.vertices[geometry.indices[t + k]];
            corners[k][0] = v.x, corners[k][1] = v.y, corners[k][2] = v.z;
        }
        if (collisionModel.addTriangle(corners[0], corners[1], corners[2], static_cast<int>(t / 3)) != 0)
            return;
    }
    collisionModel.endModel();
}

// Null means either no 3D screen or no memory. The new mesh is not registered yet.
MeshImpl* makeMesh(bool billboard)
{
    if (!currentScreen3D())
        return nullptr;
    return new (std::nothrow) MeshImpl(billboard);
}
