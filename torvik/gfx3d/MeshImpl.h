// MeshImpl: the one Mesh (ordinary or, with its billboard flag, turned to the camera), holding
// the finished arrays, the materials and the collision model. Producers (the builder's
// finalisation and ready-made shapes) fill it through its library-side operations. Stands on the
// 3D screen and its draw batch, the Direct3D stand-in and the collision stand-in.
#pragma once

#include "gfx3d/DrawBatch.h"
#include "gfx3d/MeshFinalize.h"
#include "gfx3d/MeshMaterial.h"
#include "platform/collide.h"
#include "torvik/Mesh.h"

#include <memory>
#include <vector>

class MeshImpl final : public Mesh, public BatchedMesh {
public:
    explicit MeshImpl(bool billboard);
    ~MeshImpl() override = default;

    MeshImpl(const MeshImpl&) = delete;
    MeshImpl& operator=(const MeshImpl&) = delete;

    int release() override;
    const char* getTypeName() override;
    int render(const Matrix3D* world) override;
    int getLastError() override;
    int placeSound(SoundBuffer* sound) override;
    int collideAt(const Placement* mine, Mesh* other, const Placement* others) override;
    int collide(Mesh* other, const Placement* others) override;
    int animate(float seconds) override;
    float getRadius() override;
    int setRadius(float radius) override;
    int saveX(std::ostream& out) override;
    int getData(MeshVertexData* vertices, int* vertexCount, MeshFaceData* faces, int* faceCount,
        MeshMaterialData* materials, int* materialCount) override;
    int setPosition(float x, float y, float z) override;
    int move(float dx, float dy, float dz) override;
    int rotate(float ax, float ay, float az) override;
    int copyTransform(const Object3D* other) override;
    Vector3D getForward(float length) override;
    Vector3D getUp(float length) override;
    int scale(float s) override;
    int transform(const Matrix3D* m) override;

    // ---- The draw batch's view ----
    int batchMaterialCount() override;
    Texture* batchMaterialTexture(int material) override;
    HRESULT applyWorldTransform(const Matrix3D* world) override;
    HRESULT drawBatchMaterial(int material, IDirect3DDevice3* device) override;

    // ---- For the producers ----
    // Takes the arrays: vertices, indices grouped by material, each material's count.
    void setGeometry(MeshGeometry&& geometry);
    MeshMaterial& addMaterial(std::string name, int frameCapacity, Texture* texture, int smooth);
    // Builds every material's vertex buffer; 0 or the first failure (also kept as last error).
    HRESULT buildVertexBuffers();
    void setLastError(int error) { lastError = error; }

    const std::vector<D3DVERTEX>& getVertices() const { return geometry.vertices; }
    const std::vector<std::uint16_t>& getIndices() const { return geometry.indices; }
    const std::vector<int>& getMaterialIndexCounts() const { return geometry.materialIndexCounts; }
    MeshMaterial& materialAt(int index) { return *materials[index]; }
    int getMaterialCount() const { return static_cast<int>(materials.size()); }
    bool isBillboardMesh() const { return billboard; }

private:
    // The material whose index range holds triangle `triangle`, or -1.
    int materialOfTriangle(int triangle) const;
    // The collision model of the triangles in index order, built at the first collision test
    // (most meshes never collide, and the tree costs more than the rest of loading); a failure
    // leaves it unbuilt.
    void ensureCollisionModel();

    bool billboard;
    int lastError = 0;
    MeshGeometry geometry;
    std::vector<std::unique_ptr<MeshMaterial>> materials;
    platform::collide::Model collisionModel;
    bool collisionModelTried = false;
};

// A new mesh for a producer, null without a 3D screen.
MeshImpl* makeMesh(bool billboard);
