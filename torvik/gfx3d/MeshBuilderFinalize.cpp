// The builder's way to meshes and back: finalisation into a mesh with its Direct3D materials,
// vertex buffers (the collision model waits for the first collision test), the ready-made cube, sphere and
// disc, and reading a mesh back into the lists.
#include "core/Tracking.h"
#include "gfx3d/MeshBuilderImpl.h"
#include "gfx3d/MeshImpl.h"
#include "gfx3d/MeshShapes.h"
#include "gfx3d/Screen3DImpl.h"
#include "torvik/Report.h"

#include <memory>

namespace {

// Frames of a material made without durations last this long.
constexpr float defaultFrameSeconds = 2.0f;

// A mesh that fails halfway has not been registered, so it is deleted directly and does not go
// through its tracked `release`.
struct MeshDeleter {
    void operator()(MeshImpl* mesh) const { delete mesh; }
};
using MeshPtr = std::unique_ptr<MeshImpl, MeshDeleter>;

// A new Direct3D material holding `record`; 0, -1104 or -1110.
int newD3DMaterial(const D3DMATERIAL& record, IDirect3DMaterial3** made)
{
    Screen3DImpl* screen = currentScreen3D();
    IDirect3DMaterial3* material = nullptr;
    if (!screen || !screen->getDirect3D()
        || FAILED(screen->getDirect3D()->CreateMaterial(&material, nullptr)))
        return TORVIK_NO_MATERIAL;
    ReportInfo("Created Material.", 1);
    // The caller's record is const and may have no size set, as with the sphere's white material,
    // so the size goes into a copy.
    D3DMATERIAL copy = record;
    copy.dwSize = sizeof copy;
    // The material exists by now, so a refusal has to release it. `made` is written only on
    // success.
    if (FAILED(material->SetMaterial(&copy))) {
        material->Release();
        return TORVIK_MATERIAL_REFUSED;
    }
    *made = material;
    return 0;
}

// The last steps of every producer: tracked, then handed out.
Mesh* handOut(MeshPtr mesh)
{
    // Here `release` is the smart pointer's: it gives up ownership without deleting, and from then
    // on the mesh lives until its own `release`.
    MeshImpl* done = mesh.release();
    registerInterface(done);
    return done;
}

}  // namespace

// Frames are added in order and the first failure stops the loop with its error code. A material
// without frames succeeds and adds nothing.
int MeshBuilderImpl::makeFrames(const BuilderMaterial& source, MeshMaterial& target)
{
    for (std::size_t k = 0; k < source.frames.size(); ++k) {
        IDirect3DMaterial3* frame = nullptr;
        if (int result = newD3DMaterial(source.frames[k], &frame))
            return result;
        target.addFrame(frame, source.durations.empty() ? defaultFrameSeconds : source.durations[k]);
    }
    return 0;
}

// Builds the geometry, then the materials in builder order, then the vertex buffers, which pair
// material m with index count m. Until `handOut` the mesh is owned by `mesh`, so each early return
// destroys it. Without a 3D screen it returns null and leaves the last error as it was.
Mesh* MeshBuilderImpl::finalize(float weld, float smoothAngle)
{
    if (!currentScreen3D())
        return nullptr;
    MeshPtr mesh(makeMesh(billboard != 0));
    if (!mesh) {
        lastError = TORVIK_BUILDER_OUT_OF_MEMORY;
        return nullptr;
    }
    MeshGeometry geometry;
    // `buildGeometry` has already stored the last error.
    if (buildGeometry(weld, smoothAngle, geometry) != 0)
        return nullptr;
    mesh->setGeometry(std::move(geometry));
    for (const BuilderMaterial& source : materials) {
        MeshMaterial& target = mesh->addMaterial(
            source.name, static_cast<int>(source.frames.size()), source.texture, source.smooth);
        if ((lastError = makeFrames(source, target)) != 0)
            return nullptr;
    }
    if ((lastError = mesh->buildVertexBuffers()) != 0)
        return nullptr;
    return handOut(std::move(mesh));
}

// Works in this builder's own lists, so its billboard flag also applies to the cube. The angle
// selects the shared-normals way of `buildCorners`.
Mesh* MeshBuilderImpl::makeCube(unsigned colour, float size)
{
    fillCube(*this, colour, size);
    return finalize(-1.0f, sharedNormalsAngle);
}

// Goes round the builder's lists and the welding: the generated triangles become the geometry
// directly, with one material owning every index and the given radius stored without measuring.
Mesh* MeshBuilderImpl::makeSphere(const Vector3D* position, float radius, Texture* texture, int inside)
{
    MeshPtr mesh(makeMesh(false));
    if (!mesh)
        return nullptr;
    MeshGeometry geometry;
    generateSphere(radius, 8, geometry.vertices, geometry.indices);
    // Swapping two corners turns (a, b, c) into (b, a, c), which reverses the winding so that the
    // triangles face inwards. The vertex normals are not changed.
    if (inside)
        for (std::size_t t = 0; t < geometry.indices.size(); t += 3)
            std::swap(geometry.indices[t], geometry.indices[t + 1]);
    geometry.materialIndexCounts = {static_cast<int>(geometry.indices.size())};
    geometry.radius = radius;
    mesh->setGeometry(std::move(geometry));

    D3DMATERIAL white{};
    white.diffuse = white.ambient = D3DCOLORVALUE{{1.0f}, {1.0f}, {1.0f}, {0.0f}};
    // Emissive light is added whatever the scene's lights do, so the inner surface shows without
    // being lit.
    if (inside)
        white.emissive = white.diffuse;
    MeshMaterial& material = mesh->addMaterial("White", 1, texture, 1);
    IDirect3DMaterial3* frame = nullptr;
    if ((lastError = newD3DMaterial(white, &frame)) != 0)
        return nullptr;
    material.addFrame(frame, 1.0f);
    if ((lastError = mesh->buildVertexBuffers()) != 0)
        return nullptr;
    if (position)
        mesh->setPosition(position->x, position->y, position->z);
    return handOut(std::move(mesh));
}

// A temporary builder makes the disc, so this builder's lists and flag stay untouched. Its last
// error has to be copied back, because it goes away with the temporary.
Mesh* MeshBuilderImpl::makeBillboardDisc(const Vector3D* position, float radius, int red, int green, int blue)
{
    MeshBuilderImpl disc;
    fillBillboardDisc(disc, radius, red, green, blue);
    disc.setBillboard(1);
    Mesh* mesh = disc.finalize(0.0f, sharedNormalsAngle);
    lastError = disc.getLastError();
    if (mesh && position)
        mesh->setPosition(position->x, position->y, position->z);
    return mesh;
}

// Replaces the lists with the mesh's contents; null just leaves them empty. Materials come back
// with their first frame only, without texture and with smoothing on.
int MeshBuilderImpl::loadFromMesh(const Mesh* source)
{
    clear();
    if (!source)
        return lastError;
    auto& mesh = *static_cast<MeshImpl*>(const_cast<Mesh*>(source));
    for (int m = 0; m < mesh.getMaterialCount(); ++m) {
        D3DMATERIAL first{};
        mesh.materialAt(m).getFrameData(&first, 0);
        addMaterial(mesh.materialAt(m).getName().c_str(), &first, nullptr, 1);
    }
    for (const D3DVERTEX& v : mesh.getVertices()) {
        // The placement is worked into the positions, so a mesh made from this builder stands in
        // the same place with an identity placement.
        const Vector3D placed = transformPoint({v.x, v.y, v.z}, mesh.getMatrix());
        const float uv[2] = {v.tu, v.tv};
        addVertex(&placed, uv);
    }
    const auto& indices = mesh.getIndices();
    const auto& counts = mesh.getMaterialIndexCounts();
    std::size_t at = 0;
    // The outer loop walks the materials and `at` runs on through the whole index list. With
    // counts 6 and 3, the first two faces get material 0 and the third gets material 1. The second
    // test stops the loop if the counts promise more indices than there are.
    for (std::size_t m = 0; m < counts.size(); ++m)
        for (int k = 0; k < counts[m] && at + 2 < indices.size(); k += 3, at += 3)
            addNamedFace(static_cast<short>(indices[at]), static_cast<short>(indices[at + 1]),
                static_cast<short>(indices[at + 2]), mesh.materialAt(static_cast<int>(m)).getName().c_str(),
                static_cast<int>(m));
    return lastError;
}

MeshBuilder* newMeshBuilder(const Mesh* mesh)
{
    auto* builder = new MeshBuilderImpl();
    builder->loadFromMesh(mesh);
    return builder;
}
