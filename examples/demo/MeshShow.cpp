// The demo's builder meshes: building, texturing through the cache, and the collision each frame.
#include "MeshShow.h"

#include "platform/d3d.h"

#include <cmath>

// Builds four meshes once, then for each frame moves two of them, tests the sphere against a cube
// and draws three over what the back buffer holds. The target and its glowing twin share one
// place, and the collision picks which of them is drawn. The constructor sets prepared as its last
// step, and draw refuses to run without it; a missing texture is allowed. The default resource
// stream has to be set before construction, since the texture comes from it.
MeshShow::MeshShow(Console* console, const char* pictureName)
{
    screen3D = initScreen3D();
    if (!console || !screen3D || screen3D->getLastResult() != 0)
        return;
    camera = newCamera();
    light = newDirectionLight({-0.4f, -0.6f, 1.0f}, fColor(1.0f, 1.0f, 0.95f));
    if (!camera || !light)
        return;
    camera->setPosition(0.0f, 0.0f, -6.0f);
    camera->addLight(light);
    // The console's cache reads from the default resource stream, the demo's archive.
    initTextureCache(nullptr, 0);
    if (TextureCache* cache = getTextureCache())
        texture = cache->getTexture(pictureName);
    boxed = texturedCube(texture);
    MeshBuilder* builder = newMeshBuilder();
    const Vector3D left(-2.0f, -1.3f, 0.0f);
    swinging = builder->makeSphere(&left, 0.45f, nullptr, 0);
    // The finished meshes are used long after the builder is gone; clearing it keeps the sphere's
    // geometry out of the next cube.
    builder->clear();
    target = builder->makeCube(getColor(90, 160, 255), 0.8f);
    builder->clear();
    glowing = builder->makeCube(getColor(255, 210, 60), 0.8f);
    builder->release();
    if (!boxed || !swinging || !target || !glowing)
        return;
    target->setPosition(0.9f, -1.3f, 0.0f);
    glowing->copyTransform(target);
    prepared = true;
}

MeshShow::~MeshShow()
{
    for (Mesh* mesh : {boxed, swinging, target, glowing})
        if (mesh)
            mesh->release();
    if (light)
        light->release();
    if (camera)
        camera->release();
}

// Four corners per side, so each side carries the whole picture and its own flat normal.
Mesh* MeshShow::texturedCube(Texture* picture)
{
    MeshBuilder* builder = newMeshBuilder();
    D3DMATERIAL white{};
    white.dwSize = sizeof white;
    white.diffuse = white.ambient = D3DCOLORVALUE{{1.0f}, {1.0f}, {1.0f}, {1.0f}};
    builder->addMaterial("Picture", &white, picture, 1);
    const float h = 0.6f;
    const Vector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            const Vector3D n = axes[axis] * side;
            // Turning u with the side keeps u x v equal to n on opposite sides, so one corner
            // order serves all six. For axis 0 and side -1, u is (0, -1, 0) and v is (0, 0, 1),
            // whose cross product is (-1, 0, 0).
            const Vector3D u = axes[(axis + 1) % 3] * side;
            const Vector3D v = axes[(axis + 2) % 3];
            // Taken before the corners are added, so it is the index of this side's first one: 0,
            // 4, 8 and so on up to 20.
            short first = static_cast<short>(builder->getVertexCount());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                const Vector3D p = (n + u * c[0] + v * c[1]) * h;
                // Direct3D counts v from the picture's top, so it is turned over: corner (-1, -1)
                // gets (0, 1) and corner (1, 1) gets (1, 0).
                const float uv[2] = {(c[0] + 1) / 2, (1 - c[1]) / 2};
                builder->addVertex(&p, uv);
            }
            builder->addFace(first, static_cast<short>(first + 2), static_cast<short>(first + 1), 0);
            builder->addFace(first, static_cast<short>(first + 3), static_cast<short>(first + 2), 0);
        }
    }
    // Welded corners of one side, normals split at the cube's edges.
    Mesh* mesh = builder->finalize(0.0f, 0.5f);
    builder->release();
    return mesh;
}

int MeshShow::draw(int frame)
{
    // FAILED holds for -1 as well, so a caller can test every result of draw the same way.
    if (!prepared)
        return -1;
    ++frames;
    boxed->setPosition(1.9f, 0.7f, 0.0f);
    boxed->rotate(0.013f, 0.021f, 0.0f);
    // The swing depends on the frame number alone: x is -2 at frame 0, reaches 1.2 near frame 52
    // and is back near frame 105.
    swinging->setPosition(-2.0f + 1.6f * static_cast<float>(1.0 - std::cos(frame * 0.06)), -1.3f, 0.0f);
    bool touch = swinging->collide(target, nullptr) > 0;
    touching += touch;

    if (HRESULT result = camera->activate(); FAILED(result))
        return result;
    // Depth only: what the back buffer holds stays behind the meshes.
    if (HRESULT result = camera->clear(0, 0, 1); FAILED(result))
        return result;
    if (HRESULT result = screen3D->beginScene(); FAILED(result))
        return result;
    screen3D->setAmbient(0x00303030);
    IDirect3DDevice3* device = screen3D->getDevice();
    // This starting value is what gets restored if the query below fails.
    DWORD colourOp = D3DTOP_SELECTARG1;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &colourOp);
    // Modulated, so the picture is lit like the rest.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    screen3D->beginBatch();
    boxed->render(nullptr);
    swinging->render(nullptr);
    (touch ? glowing : target)->render(nullptr);
    // The batch has to be drawn while modulation is still set; left to endScene, the meshes would
    // be drawn with the old operation back in place.
    screen3D->flushBatch();
    device->SetTextureStageState(0, D3DTSS_COLOROP, colourOp);
    return screen3D->endScene();
}

std::string MeshShow::describe() const
{
    if (!prepared)
        return "no builder meshes";
    return std::string("builder meshes: a cube ") + (texture ? "textured through the cache" : "untextured")
        + ", a sphere touching a cube in " + std::to_string(touching) + " of " + std::to_string(frames)
        + " frames";
}
