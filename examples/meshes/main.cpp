// meshes: models made with the mesh builder and drawn on the 3D screen. A grid built vertex by
// vertex and finalised with welding and a smoothing angle, the ready-made cube, sphere and
// billboard disc, meshes drawn directly and through the batch, moved, read back and tested for
// collision, textures with mipmap levels and a texture cache over loose files, a mesh saved as an
// X file and loaded back, and the oriented and reduced copies of a builder with a progress
// listener. Prints what it reads back.
#include <torvik/torvik.h>

#include <platform/d3d.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

constexpr int width = 320;
constexpr int height = 240;

// How many pixels of the back buffer are not black, in the whole screen or from (left, top) to
// before (right, bottom). The surface is locked to read its rows.
static int litPixels(Screen* screen, Rect area = {0, 0, width, height})
{
    int lit = 0;
    if (screen->lock(0, 0) == 0) {
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                lit += screen->getRow(y)[x] != 0;
        screen->unlock();
    }
    return lit;
}

// [listener]
// A progress listener counts the reports of a long builder operation and keeps the last one.
struct Progress : ProgressListener {
    int calls = 0;
    float last = 0;
    void progress(float fraction) override
    {
        ++calls;
        last = fraction;
    }
};
// [listener]

int main()
{
    setDebugLevel(3);  // level 3 notes (the faces the oriented copy flipped) go to torvik.log
    enableDiagnostics();  // DestroyConsole reports any object never released
    Console* console
        = newConsole(nullptr, SW_SHOW, width, height, 0, reinterpret_cast<void*>(&windowProc), 0);
    Screen3D* screen3D = console ? initScreen3D() : nullptr;
    if (!screen3D || screen3D->getLastResult() != 0) {
        std::printf("meshes: no 3D screen (see torvik.log)\n");
        DestroyConsole(getConsole());
        return 1;
    }
    Screen* screen = console->getScreen();
    Camera* camera = newCamera();
    camera->setPosition(0, 0, -6);
    camera->activate();
    Light* light = newDirectionLight({0.3f, -0.4f, 1.0f}, {1.0f, 1.0f, 1.0f});
    camera->addLight(light);

    // [builder]
    // A flat 8 x 8 grid of 81 vertices in two materials, the second with an automatic name. Each
    // square is two triangles, wound clockwise as seen from the camera (-z).
    MeshBuilder* builder = newMeshBuilder();
    D3DMATERIAL grey{};
    grey.dwSize = sizeof grey;
    grey.diffuse = grey.ambient = D3DCOLORVALUE{{0.7f}, {0.7f}, {0.7f}, {1.0f}};
    builder->addMaterial("Grey", &grey, nullptr, 1);
    builder->addColorMaterial(nullptr, getColor(255, 80, 80), 0, 0, 1.0f, nullptr, 1);
    constexpr int side = 9;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            const Vector3D position(column * 0.25f - 1.0f, 1.0f - row * 0.25f, 0.0f);
            const float uv[2] = {column / 8.0f, row / 8.0f};
            builder->addVertex(&position, uv);
        }
    for (int row = 0; row + 1 < side; ++row)
        for (int column = 0; column + 1 < side; ++column) {
            auto at = [](int r, int c) { return static_cast<short>(r * side + c); };
            int material = row < 4 ? 0 : 1;
            builder->addFace(at(row, column), at(row, column + 1), at(row + 1, column), material);
            builder->addFace(at(row, column + 1), at(row + 1, column + 1), at(row + 1, column), material);
        }
    std::printf(
        "meshes: builder: %d vertices, last error %d\n", builder->getVertexCount(), builder->getLastError());
    // [builder]

    // [finalize]
    // Positions within 0.001 (squared distance 1e-6) weld into one; a corner's normal averages
    // the faces around it that turn less than 0.5 radians from its own. The builder keeps its
    // lists, so it can be finalised again or copied.
    Mesh* grid = builder->finalize(1e-6f, 0.5f);
    int vertexCount = 0, faceCount = 0, materialCount = 0;
    grid->getData(nullptr, &vertexCount, nullptr, &faceCount, nullptr, &materialCount);
    std::vector<MeshFaceData> faces(faceCount);
    grid->getData(nullptr, nullptr, faces.data(), nullptr, nullptr, nullptr);
    int red = 0;
    for (const MeshFaceData& face : faces)
        red += face.material == 1;
    std::printf("meshes: grid: %d vertices, %d faces (%d red), %d materials, radius %.3f\n", vertexCount,
        faceCount, red, materialCount, grid->getRadius());
    // [finalize]

    // [shapes]
    // The ready-made shapes, each made from a cleared builder.
    MeshBuilder* shapes = newMeshBuilder();
    Mesh* cube = shapes->makeCube(getColor(90, 160, 255), 1.0f);
    shapes->clear();
    const Vector3D centre(0, 0, 0);
    Mesh* sphere = shapes->makeSphere(&centre, 0.5f, nullptr, 0);
    const Vector3D above(0, 1.5f, 0);
    Mesh* disc = shapes->makeBillboardDisc(&above, 0.3f, 255, 220, 60);
    shapes->release();
    int sphereVertices = 0;
    sphere->getData(nullptr, &sphereVertices, nullptr, nullptr, nullptr, nullptr);
    std::printf("meshes: cube radius %.3f, sphere %d vertices, disc made: %s\n", cube->getRadius(),
        sphereVertices, disc && disc->getLastError() == 0 ? "yes" : "no");
    // [shapes]

    // [render]
    // Drawn directly between beginScene and endScene, with the mesh's own matrix (null) ...
    camera->clear(0, 1, 1);
    screen3D->beginScene();
    screen3D->setAmbient(0x00404040);
    grid->render(nullptr);
    screen3D->endScene();
    int direct = litPixels(screen);
    // ... or collected by the batch and drawn texture by texture at flushBatch or endScene.
    camera->clear(0, 1, 1);
    screen3D->beginScene();
    screen3D->beginBatch();
    grid->render(nullptr);
    int beforeFlush = litPixels(screen);
    screen3D->flushBatch();
    screen3D->endScene();
    std::printf("meshes: grid drawn: %d pixels; batched: %d before the flush, %d after\n", direct,
        beforeFlush, litPixels(screen));
    // [render]

    // [transforms]
    // The transform: position set or moved, turns about the mesh's own axes, a uniform scale
    // (which scales the position too), another object's matrix copied.
    cube->setPosition(2, 0, 0);
    cube->move(0, 1, 0);
    cube->rotate(0, 1.5707964f, 0);
    Vector3D forward = cube->getForward(1);
    cube->scale(2);
    const Placement& placed = cube->getPlacement();
    std::printf("meshes: cube at (%.1f, %.1f, %.1f), scale %.1f, forward (%.1f, %.1f, %.1f)\n",
        placed.matrix._41, placed.matrix._42, placed.matrix._43, placed.scale, forward.x, forward.y,
        forward.z);
    // [transforms]

    // [collide]
    // The collision models are the meshes' surfaces. The sphere (radius 0.5 at the origin) and
    // the cube (edge 1, scaled twice by 2, at (4, 2, 0)) are apart until the sphere sits on the
    // cube's side at x = 2; collideAt places both explicitly (here the cube at scale 1).
    int apart = sphere->collide(cube, nullptr);
    sphere->setPosition(2, 2, 0);
    int touching = sphere->collide(cube, nullptr);
    Placement here{identityMatrix, 1.0f};
    Placement there{identityMatrix, 1.0f};
    there.matrix._41 = 0.8f;
    int near = sphere->collideAt(&here, cube, &there);
    there.matrix._41 = 5.0f;
    int far = sphere->collideAt(&here, cube, &there);
    std::printf("meshes: collide: %d apart, %d touching; collideAt: %d at 0.8, %d at 5\n", apart, touching,
        near, far);
    // [collide]

    // [billboard]
    // A billboard turns its face to the current camera whatever its own matrix says; a builder
    // makes one when its flag is set before finalize.
    camera->clear(0, 1, 1);
    screen3D->beginScene();
    disc->rotate(0, 1.5707964f, 0);
    disc->render(nullptr);
    screen3D->endScene();
    builder->setBillboard(1);
    Mesh* facing = builder->finalize(1e-6f, 0.5f);
    std::printf("meshes: disc turned aside still shows %d pixels; billboard flag %d\n", litPixels(screen),
        builder->isBillboard());
    builder->setBillboard(0);
    // [billboard]

    // [animate]
    // Materials with frames (from X files) move on with animate; one-frame materials stay.
    std::printf("meshes: animate(0.5): %d\n", grid->animate(0.5f));
    // [animate]

    // [sound]
    // A 3D sound placed at the mesh, pointing back along its forward direction.
    std::vector<short> silence(4410);
    SoundBuffer* sound = console->getSoundDevice() ? newSoundClip(reinterpret_cast<char*>(silence.data()),
                             static_cast<int>(silence.size() * 2), 22050, 16, 1, 2, 1)
                                                   : nullptr;
    std::printf("meshes: placeSound: %d with a 3D sound, %d without\n", sound ? cube->placeSound(sound) : -1,
        cube->placeSound(nullptr));
    if (sound)
        sound->release();
    // [sound]

    // [texture]
    // A 64 x 64 texture with its whole mipmap chain (-1): 7 levels, down to 1 x 1. The Drawable
    // operations work on the current level; buildMipmaps fills the smaller ones from level 0.
    Texture* texture = newTexture(64, 64, -1, 0);
    texture->lock(1, 0);  // pixel drawing happens inside lock/unlock, as on any Drawable
    texture->fillRect(0, 0, 63, 63, getColor(255, 255, 255));
    texture->unlock();
    texture->buildMipmaps();
    texture->setLevel(2);
    std::printf("meshes: texture: %d levels, level %d is %d x %d\n", texture->getLevelCount(),
        texture->getLevel(), texture->getWidth(), texture->getHeight());
    texture->setLevel(0);
    // [texture]

    // [cache]
    // A cache over loose files (its stream owned, so released with it): a 24-bit BMP becomes a
    // texture with its mipmap chain on the first request; the same name answers the same one.
    Drawable* picture = newBitmap(32, 32, 0);
    picture->lock(1, 0);
    picture->fillRect(0, 0, 31, 31, getColor(40, 200, 40));
    picture->unlock();
    std::ofstream out("picture.bmp", std::ios::binary);
    picture->writeImage(out, 1);
    out.close();
    picture->release();
    TextureCache* cache = newTextureCache(newResourceStream(), 1);
    Texture* cached = cache->getTexture("picture.bmp");
    std::printf("meshes: cache: picture.bmp %s, again the same: %s, missing.bmp: %s\n",
        cached ? "loaded" : "missing", cache->getTexture("picture.bmp") == cached ? "yes" : "no",
        cache->getTexture("missing.bmp") ? "loaded" : "null");
    // [cache]

    // [quad]
    // drawQuad puts a texture over a screen rectangle at depth 0.1, for 2D overlays: here the
    // cached picture in the top-left corner, and beside it a quad without texture, in white.
    camera->clear(0, 1, 1);
    screen3D->beginScene();
    const float topLeft[2] = {0, 0}, bottomRight[2] = {1, 1};
    const Rect corner{0, 0, 32, 32};
    screen3D->drawQuad(cached, &corner, topLeft, bottomRight);
    const Rect beside{40, 0, 72, 32};
    screen3D->drawQuad(nullptr, &beside, topLeft, bottomRight);
    screen3D->endScene();
    std::printf("meshes: textured quad: %d pixels, white quad: %d pixels\n", litPixels(screen, corner),
        litPixels(screen, beside));
    // [quad]

    // [orient]
    // The cube read back with getData into a builder of its own, every triangle turned inside out
    // (its first two indices exchanged): the oriented copy turns them back to face outwards (and
    // logs how many it flipped), reporting to the listener before each face.
    int cubeVertices = 0, cubeFaces = 0;
    cube->getData(nullptr, &cubeVertices, nullptr, &cubeFaces, nullptr, nullptr);
    std::vector<MeshVertexData> corners(cubeVertices);
    std::vector<MeshFaceData> sides(cubeFaces);
    cube->getData(corners.data(), nullptr, sides.data(), nullptr, nullptr, nullptr);
    MeshBuilder* wrong = newMeshBuilder();
    wrong->addColorMaterial("Plain", getColor(90, 160, 255), 0, 0, 1.0f, nullptr, 1);
    for (const MeshVertexData& corner : corners) {
        const Vector3D position(corner.x, corner.y, corner.z);
        const float uv[2] = {corner.tu, corner.tv};
        wrong->addVertex(&position, uv);
    }
    for (const MeshFaceData& face : sides)
        wrong->addFace(static_cast<short>(face.index[1]), static_cast<short>(face.index[0]),
            static_cast<short>(face.index[2]), face.material);
    Progress orienting;
    MeshBuilder* oriented = wrong->newOrientedCopy(&orienting);
    std::printf("meshes: oriented copy of %d faces: %s, %d reports\n", cubeFaces, oriented ? "made" : "null",
        orienting.calls);
    // [orient]

    // [reduce]
    // The reduced copy collapses the shortest edges into their midpoints: with ratio 0.5, up to
    // half the vertex count of them. Ratios outside 0.25-0.98 answer null.
    Progress reducing;
    MeshBuilder* reduced = builder->newReducedCopy(0.5f, &reducing);
    Mesh* coarse = reduced ? reduced->finalize(1e-6f, 0.5f) : nullptr;
    int coarseFaces = 0;
    if (coarse)
        coarse->getData(nullptr, nullptr, nullptr, &coarseFaces, nullptr, nullptr);
    std::printf("meshes: reduced copy: %d faces of %d, %d reports; ratio 0.1: %s\n", coarseFaces, faceCount,
        reducing.calls, builder->newReducedCopy(0.1f, nullptr) ? "made" : "null");
    // [reduce]

    // [xfile]
    // A mesh written as a text X file with saveX, and read back with loadXFile, which puts every
    // mesh of a file (text, binary or compressed) into one new mesh, its textures from a cache.
    {
        std::ofstream file("cube.x");
        cube->saveX(file);
    }
    Mesh* loaded = nullptr;
    long read = loadXFile("cube.x", loaded, cache, 1.0f, 1);
    int loadedFaces = 0;
    if (loaded)
        loaded->getData(nullptr, nullptr, nullptr, &loadedFaces, nullptr, nullptr);
    std::printf("meshes: cube.x read back: result %ld, %d faces; missing.x: %s\n", read, loadedFaces,
        loadXFile("missing.x", loaded, cache, 1.0f, 1) != 0 ? "refused" : "read");
    // [xfile]

    // [release]
    // Meshes and builders are the program's, ended with release; the cache releases its
    // textures (and here its stream), the console the 3D screen.
    for (Mesh* mesh : {grid, cube, sphere, disc, facing, coarse, loaded})
        if (mesh)
            mesh->release();
    for (MeshBuilder* made : {builder, wrong, oriented, reduced})
        if (made)
            made->release();
    texture->release();
    cache->release();
    camera->removeLight(light);
    light->release();
    camera->release();
    DestroyConsole(console);
    // [release]
    return 0;
}
