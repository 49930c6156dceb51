// The draw batch: collecting mesh draws per texture and drawing them texture by texture.
#include "gfx3d/DrawBatch.h"

void DrawBatch::add(BatchedMesh* mesh, const Matrix3D& world)
{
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
    for (auto& [texture, uses] : byTexture) {
        for (const Use& use : uses) {
            Entry& entry = entries[static_cast<size_t>(use.entry)];
            entry.mesh->applyWorldTransform(&entry.world);
            entry.mesh->drawBatchMaterial(use.material, device);
        }
        uses.clear();
    }
    entries.clear();
    collecting = false;
}

void DrawBatch::discard()
{
    for (auto& [texture, uses] : byTexture)
        uses.clear();
    entries.clear();
    collecting = false;
}
