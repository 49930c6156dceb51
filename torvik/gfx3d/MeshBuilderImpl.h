// MeshBuilderImpl: the one MeshBuilder, the caller's vertices, faces and materials in insertion
// order, with the sticky last error. Finalisation's geometry is in MeshFinalize; this class
// keeps the lists and the rules for adding to them. Stands on the console screen's pixel format
// (colour materials) and the reporting functions.
#pragma once

#include "gfx3d/MeshFinalize.h"
#include "torvik/MeshBuilder.h"

class MeshMaterial;

class MeshBuilderImpl final : public MeshBuilder {
public:
    MeshBuilderImpl() = default;
    // Copies the other builder's vertices, faces and materials; not its billboard flag.
    explicit MeshBuilderImpl(const MeshBuilderImpl& other);
    ~MeshBuilderImpl() override = default;

    MeshBuilderImpl& operator=(const MeshBuilderImpl&) = delete;

    int release() override;
    const char* getTypeName() override;
    int clear() override;
    int getLastError() override;
    int addVertex(const Vector3D* position, const float* uv) override;
    int getVertexCount() override;
    int setVertexUV(int index, const float* uv) override;
    int addFace(short i0, short i1, short i2, int material) override;
    int addNamedFace(short i0, short i1, short i2, const char* materialName, int material) override;
    int addMaterial(const char* name, const D3DMATERIAL* material, Texture* texture, int smooth) override;
    int addColorMaterial(const char* name, unsigned diffuse, unsigned specular, unsigned emissive,
        float power, Texture* texture, int smooth) override;
    int loadFromMesh(const Mesh* mesh) override;
    MeshBuilder* newOrientedCopy(ProgressListener* listener) override;
    MeshBuilder* newReducedCopy(float ratio, ProgressListener* listener) override;
    int setBillboard(int flag) override;
    int isBillboard() override;
    Mesh* finalize(float weld, float smoothAngle) override;
    Mesh* makeCube(unsigned colour, float size) override;
    Mesh* makeSphere(const Vector3D* position, float radius, Texture* texture, int inside) override;
    Mesh* makeBillboardDisc(const Vector3D* position, float radius, int red, int green, int blue) override;

    // ---- For the library's own use (finalisation, the ready-made shapes, X files) ----
    // Appends a material of `count` frames (and as many durations, when not null); an empty or
    // null name takes the next automatic name.
    int addMaterialFrames(const char* name, const D3DMATERIAL* frames, int count, const float* durations,
        Texture* texture, int smooth);
    // The geometry of finalising with the weld tolerance and smoothing angle; 0 or -1 (logged),
    // which also becomes the last error.
    int buildGeometry(float weld, float smoothAngle, MeshGeometry& geometry);

    const std::vector<BuilderVertex>& getVertices() const { return vertices; }
    const std::vector<BuilderFace>& getFaces() const { return faces; }
    const std::vector<BuilderMaterial>& getMaterials() const { return materials; }

private:
    // The Direct3D material frames of `source` into `target`; 0, -1104 or -1110.
    int makeFrames(const BuilderMaterial& source, MeshMaterial& target);

    std::vector<BuilderVertex> vertices;
    std::vector<BuilderFace> faces;
    std::vector<BuilderMaterial> materials;
    int billboard = 0;
    int lastError = 0;
};

// The next automatic material name: "DXGLMATNUM" and a count kept for the whole process.
std::string nextAutomaticMaterialName();
