// The draw batch: collecting mesh draws per texture and drawing them texture by texture, and
// letting a mesh that goes take its queued draws with it.
#include "gfx3d/DrawBatch.h"

BatchedMesh::~BatchedMesh()
{
    if (queuedIn)
        queuedIn->forget(this);
}

DrawBatch::~DrawBatch() { empty(); }

void DrawBatch::add(BatchedMesh* mesh, const Matrix3D& world)
{
    // A mesh waits in one batch at a time (the library has one, the 3D screen's).
    if (mesh->queuedIn && mesh->queuedIn != this)
        mesh->queuedIn->forget(mesh);
    mesh->queuedIn = this;
    int entry = static_cast<int>(entries.size());
    entries.push_back({mesh, world});
    int count = mesh->batchMaterialCount();
    for (int material = 0; material < count; ++material)
        byTexture[mesh->batchMaterialTexture(material)].push_back({entry, material});
}

void DrawBatch::flush(IDirect3DDevice3* device)
{
    // std::map orders its keys with std::less, which is a total order on pointers: ascending
    // addresses with null first.
    for (auto& [texture, uses] : byTexture)
        for (const Use& use : uses) {
            Entry& entry = entries[static_cast<size_t>(use.entry)];
            if (!entry.mesh)
                continue;
            entry.mesh->applyWorldTransform(&entry.world);
            entry.mesh->drawBatchMaterial(use.material, device);
        }
    empty();
}

void DrawBatch::discard() { empty(); }

void DrawBatch::forget(BatchedMesh* mesh)
{
    for (Entry& entry : entries)
        if (entry.mesh == mesh)
            entry.mesh = nullptr;
    if (mesh->queuedIn == this)
        mesh->queuedIn = nullptr;
}

void DrawBatch::empty()
{
    for (Entry& entry : entries)
        if (entry.mesh)
            entry.mesh->queuedIn = nullptr;
    for (auto& [texture, uses] : byTexture)
        uses.clear();
    entries.clear();
    collecting = false;
}
