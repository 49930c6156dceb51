// DrawBatch: mesh draws collected between beginBatch and flushBatch, kept per texture so that a
// flush draws all geometry of one texture together (one SetTexture per texture per flush).
// The batch does not own its meshes (the caller does, and may release one before the flush): a
// mesh remembers the batch it waits in and takes its draws out when it goes. Stands on the 3D
// math types; knows meshes only through BatchedMesh.
#pragma once

#include "platform/d3d.h"
#include "torvik/Math3D.h"

#include <map>
#include <vector>

class DrawBatch;
class Texture;

// What the batch needs of a mesh: its materials' textures, and drawing one material with a
// world transform.
class BatchedMesh {
public:
    BatchedMesh(const BatchedMesh&) = delete;
    BatchedMesh& operator=(const BatchedMesh&) = delete;

    virtual int batchMaterialCount() = 0;
    virtual Texture* batchMaterialTexture(int material) = 0;
    // Sets the device's world transform for this mesh drawn with `world`.
    virtual HRESULT applyWorldTransform(const Matrix3D* world) = 0;
    // Makes the material current on the device and draws its triangles.
    virtual HRESULT drawBatchMaterial(int material, IDirect3DDevice3* device) = 0;

protected:
    BatchedMesh() = default;
    // Takes the mesh's draws out of the batch it waits in, if any.
    ~BatchedMesh();

private:
    friend class DrawBatch;
    DrawBatch* queuedIn = nullptr;  // the batch holding draws of this mesh, or null
};

class DrawBatch {
public:
    DrawBatch() = default;
    // Lets go of the meshes still queued.
    ~DrawBatch();
    DrawBatch(const DrawBatch&) = delete;
    DrawBatch& operator=(const DrawBatch&) = delete;

    bool isCollecting() const { return collecting; }
    void start() { collecting = true; }
    // Appends the mesh with the world matrix to draw it with, and each of its materials under
    // that material's texture.
    void add(BatchedMesh* mesh, const Matrix3D& world);
    // Draws texture by texture, ascending by address (null first), each texture's materials in
    // the order added; then empties the batch and stops collecting.
    void flush(IDirect3DDevice3* device);
    // Empties the batch without drawing (there is no device to draw with).
    void discard();
    // Drops every queued draw of the mesh, which is going away; the other draws keep their order.
    void forget(BatchedMesh* mesh);

private:
    // Empties the entries and the arrays, and lets go of the meshes.
    void empty();

    struct Entry {
        BatchedMesh* mesh;  // null once the mesh went
        Matrix3D world;
    };
    struct Use {
        int entry;
        int material;
    };

    bool collecting = false;
    std::vector<Entry> entries;
    // Arrays are emptied, not erased, at each flush, so a steady scene allocates nothing.
    std::map<const Texture*, std::vector<Use>> byTexture;
};
