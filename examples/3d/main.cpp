// 3d: the 3D screen on the console. A camera with its fixed projection looks at a sphere drawn
// straight through the Direct3D device with materials of the program's own; the four kinds of
// light, fog and the depth test change the picture, and the draw batch collects until the scene
// ends. Prints what it reads back from the screen, and writes the last picture as 3d.bmp.
#include <torvik/torvik.h>

#include <platform/d3d.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <vector>

static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

constexpr int width = 320;
constexpr int height = 240;

// A pixel of the screen's back buffer as 0x00RRGGBB (the surface is locked to read its rows).
static unsigned long pixelAt(Screen* screen, int x, int y)
{
    unsigned long rgb = 0;
    if (screen->lock(0, 0) == 0) {
        rgb = screen->splitColor(screen->getRow(y)[x]);
        screen->unlock();
    }
    return rgb;
}

static int red(unsigned long rgb) { return static_cast<int>(rgb >> 16 & 0xFF); }
static int green(unsigned long rgb) { return static_cast<int>(rgb >> 8 & 0xFF); }
static int blue(unsigned long rgb) { return static_cast<int>(rgb & 0xFF); }

// [sphere]
// A unit sphere: untransformed vertices with their normals (D3DFVF_VERTEX), its triangles wound
// clockwise as seen from outside, since the device culls the other winding.
struct Sphere {
    std::vector<D3DVERTEX> vertices;
    std::vector<WORD> indices;

    Sphere(int rings, int segments)
    {
        for (int i = 0; i <= rings; ++i) {
            double theta = std::numbers::pi * i / rings;
            for (int j = 0; j <= segments; ++j) {
                double phi = 2 * std::numbers::pi * j / segments;
                D3DVERTEX v{};
                v.x = v.nx = static_cast<float>(std::sin(theta) * std::cos(phi));
                v.y = v.ny = static_cast<float>(std::cos(theta));
                v.z = v.nz = static_cast<float>(std::sin(theta) * std::sin(phi));
                vertices.push_back(v);
            }
        }
        auto at = [&](int i, int j) { return static_cast<WORD>(i * (segments + 1) + j); };
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j)
                for (WORD k :
                    {at(i, j), at(i, j + 1), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)})
                    indices.push_back(k);
    }
};
// [sphere]

// [material]
// Materials come from a Direct3D object: the one that made the 3D screen's device, which the
// device hands out (with a reference the program releases); materials made there work on it.
struct Materials {
    IDirect3D3* direct3D = nullptr;
    std::vector<IDirect3DMaterial3*> made;

    bool open(IDirect3DDevice3* device) { return SUCCEEDED(device->GetDirect3D(&direct3D)); }

    // A material lit in (r, g, b) by the lights and the ambient light alike; its handle on the
    // device, or 0.
    D3DMATERIALHANDLE make(IDirect3DDevice3* device, float r, float g, float b)
    {
        IDirect3DMaterial3* material = nullptr;
        if (!direct3D || FAILED(direct3D->CreateMaterial(&material, nullptr)))
            return 0;
        made.push_back(material);
        D3DMATERIAL description{};
        description.dwSize = sizeof description;
        description.diffuse = {r, g, b, 1.0f};
        description.ambient = {r, g, b, 1.0f};
        D3DMATERIALHANDLE handle = 0;
        if (FAILED(material->SetMaterial(&description)) || FAILED(material->GetHandle(device, &handle)))
            return 0;
        return handle;
    }

    // Released in reverse order of creation.
    void close()
    {
        for (IDirect3DMaterial3* material : made)
            material->Release();
        if (direct3D)
            direct3D->Release();
    }
};
// [material]

// [draw]
// One sphere with its world transform and material, drawn at once by the device (between
// beginScene and endScene).
static HRESULT drawSphere(
    IDirect3DDevice3* device, const Sphere& sphere, Matrix3D world, D3DMATERIALHANDLE material)
{
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&world));
    device->SetLightState(D3DLIGHTSTATE_MATERIAL, material);
    return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX,
        const_cast<D3DVERTEX*>(sphere.vertices.data()), static_cast<DWORD>(sphere.vertices.size()),
        const_cast<WORD*>(sphere.indices.data()), static_cast<DWORD>(sphere.indices.size()), 0);
}
// [draw]

// A world transform that only moves: the identity with the translation in its fourth row.
static Matrix3D placedAt(float x, float y, float z)
{
    Matrix3D m = identityMatrix;
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

int main()
{
    setDebugLevel(1);  // infos of level 1 (the device made) go to torvik.log too
    enableDiagnostics();  // DestroyConsole reports any object never released
    Console* console
        = newConsole(nullptr, SW_SHOW, width, height, 0, reinterpret_cast<void*>(&windowProc), 0);
    // [screen]
    // The console's 3D screen: made on first use, owned and destroyed by the console.
    Screen3D* screen3D = console ? initScreen3D() : nullptr;
    if (!screen3D || screen3D->getLastResult() != 0) {
        std::printf(
            "3d: no 3D screen (result %d, see torvik.log)\n", screen3D ? screen3D->getLastResult() : 0);
        DestroyConsole(getConsole());
        return 1;
    }
    IDirect3DDevice3* device = screen3D->getDevice();
    std::printf("3d: 3D screen ready on the %d x %d screen\n", width, height);
    // [screen]
    Screen* screen = console->getScreen();

    // [camera]
    // A camera covers the whole screen; it looks along +z with +y up, from 4 before the origin.
    // Orientation first, then position: each rebuilds the view from both.
    Camera* camera = newCamera();
    camera->setOrientation(0, 0, 1, 0, 1, 0);
    camera->setPosition(0, 0, -4);
    camera->activate();  // its viewport and the fixed projection become the device's
    Vector3D onAxis{1, 0, 0};
    Vector3D seen = camera->toCameraSpace(&onAxis);
    // The projection's scales: x / z times 2 across, y / z times 8/3 down, whatever the viewport.
    int landsAt = static_cast<int>(width / 2 * (1 + 2 * seen.x / seen.z));
    std::printf("3d: camera space of (1, 0, 0): (%g, %g, %g), on the screen at x = %d\n", seen.x, seen.y,
        seen.z, landsAt);
    // [camera]

    Materials materials;
    if (!materials.open(device)) {
        std::printf("3d: the device gave no Direct3D object\n");
        camera->release();
        DestroyConsole(console);
        return 1;
    }
    D3DMATERIALHANDLE white = materials.make(device, 1.0f, 1.0f, 1.0f);
    D3DMATERIALHANDLE redMaterial = materials.make(device, 1.0f, 0.2f, 0.2f);
    D3DMATERIALHANDLE greenMaterial = materials.make(device, 0.2f, 1.0f, 0.2f);
    Sphere sphere(16, 32);

    // [silhouette]
    // Ambient light alone shows the sphere's outline: radius 1 seen from 4 away, it covers the
    // same number of pixels across and down, as the projection is that of a 4:3 picture.
    camera->clear(0, 1, 1);  // colour (0x00RRGGBB) and depth, the viewport's rectangle
    screen3D->beginScene();
    screen3D->setAmbient(0x00808080);
    drawSphere(device, sphere, identityMatrix, white);
    screen3D->endScene();
    int across = 0, down = 0;
    for (int x = 0; x < width; ++x)
        across += pixelAt(screen, x, height / 2) != 0;
    for (int y = 0; y < height; ++y)
        down += pixelAt(screen, width / 2, y) != 0;
    std::printf("3d: sphere %d pixels across, %d down\n", across, down);
    // [silhouette]

    // [lights]
    // The four kinds. A directional light shines along its direction from everywhere; a point
    // light from its position, as far as its range; a spot light within its cone; a sun
    // (parallel point) takes its direction from its vector, which points towards it.
    Light* directional = newDirectionLight({1, 0, 0}, {1.0f, 1.0f, 1.0f});
    Light* point = newPointLight({2, 2, -3}, {1.0f, 0.6f, 0.3f}, 20.0f);
    Light* spot = newSpotLight({0, 3, -1}, {0, -1, 0.3f}, {0.3f, 1.0f, 0.3f}, 10.0f, 0.2f, 0.4f);
    Light* sun = newSunLight(-1.0f, 1.0f, -1.0f, 0.3f, 0.3f, 0.8f);
    int created = 0;
    for (Light* light : {directional, point, spot, sun})
        created += light && light->getLastError() == 0;
    std::printf("3d: %d lights: directional, point, spot, sun\n", created);
    // What a kind cannot offer is refused: a sun has no range, a cone needs theta <= phi.
    std::printf("3d: setRange on the sun: %d, setSpotAngles(0.5, 0.2): %d\n", sun->setRange(5.0f),
        spot->setSpotAngles(0.5f, 0.2f));
    // [lights]
    if (created != 4) {
        DestroyConsole(console);
        return 1;
    }

    // [one-light]
    // A light shines on what a camera sees once added to it. The directional light alone, along
    // +x, lights the sphere's left half and leaves the right half black (no ambient light).
    camera->addLight(directional);
    camera->clear(0, 1, 1);
    screen3D->beginScene();
    screen3D->setAmbient(0);
    drawSphere(device, sphere, identityMatrix, white);
    screen3D->endScene();
    std::printf("3d: directional light along +x: left red %d, right red %d\n",
        red(pixelAt(screen, width / 2 - 40, height / 2)), red(pixelAt(screen, width / 2 + 40, height / 2)));
    // Colours, ranges and cones reach Direct3D at the light's next update.
    directional->setColor(0.6f, 0.6f, 0.6f);
    directional->update();
    // [one-light]

    // [fog]
    // Linear fog by depth: blue from 1 to 5 ahead of the camera. The sphere's near side is 3
    // away, so half of its colour gives way to the fog's.
    camera->addLight(point);
    camera->clear(0, 1, 1);
    screen3D->beginScene();
    drawSphere(device, sphere, identityMatrix, white);
    screen3D->endScene();
    unsigned long clear = pixelAt(screen, width / 2, height / 2);
    screen3D->setFog(0x000000FF, 1.0f, 5.0f, 1);
    camera->clear(0, 1, 1);
    screen3D->beginScene();
    drawSphere(device, sphere, identityMatrix, white);
    screen3D->endScene();
    unsigned long fogged = pixelAt(screen, width / 2, height / 2);
    screen3D->setFog(0, 0.0f, 0.0f, 0);  // off again; colour and distances stay as they were
    std::printf("3d: fog: centre 0x%06lx without, 0x%06lx with, bluer: %s\n", clear, fogged,
        blue(fogged) > blue(clear) && red(fogged) < red(clear) ? "yes" : "no");
    // [fog]

    // [depth]
    // A red sphere in front, then a green one behind it. With the depth test on (as the 3D
    // screen starts) the nearer one stays in front; with it off, what is drawn last wins.
    for (int test : {1, 0}) {
        screen3D->setDepthTest(test, -1);  // -1: depth writes stay as they are
        camera->clear(0, 1, 1);
        screen3D->beginScene();
        drawSphere(device, sphere, identityMatrix, redMaterial);
        drawSphere(device, sphere, placedAt(0, 0, 3), greenMaterial);
        screen3D->endScene();
        unsigned long centre = pixelAt(screen, width / 2, height / 2);
        std::printf("3d: depth test %s: centre %s\n", test ? "on" : "off",
            red(centre) > green(centre) ? "red" : "green");
    }
    screen3D->setDepthTest(1, 1);
    // [depth]

    // [batch]
    // The batch collects mesh draws from beginBatch on, and draws them texture by texture at
    // flushBatch or endScene. Device draws like the sphere's are never collected.
    screen3D->beginScene();
    screen3D->beginBatch();
    bool collecting = screen3D->isBatching();
    screen3D->endScene();
    std::printf("3d: batch collecting: %s, after endScene: %s\n", collecting ? "yes" : "no",
        screen3D->isBatching() ? "yes" : "no");
    // [batch]

    // [threads]
    // The software device draws on TORVIK_RENDER_THREADS threads (the processor count unless
    // set): the picture is the same for every count.
    const char* threads = std::getenv("TORVIK_RENDER_THREADS");
    std::printf("3d: render threads: %s\n", threads ? threads : "the processor count");
    // [threads]

    // [scene]
    // All four lights on a slowly turned sphere, kept as 3d.bmp.
    camera->addLight(spot);
    camera->addLight(sun);
    camera->clear(0x00102040, 1, 1);
    screen3D->beginScene();
    screen3D->setAmbient(0x00181818);
    drawSphere(device, sphere, multiply(rotationY(0.5f), placedAt(0, 0, 1)), white);
    screen3D->endScene();
    std::ofstream out("3d.bmp", std::ios::binary);
    if (screen->writeImage(out, 1) == 0 && out.good())
        std::printf("3d: 3d.bmp written\n");
    screen->present();
    // [scene]

    // [release]
    // Lights leave the camera before they go; then the camera, then the materials and the
    // program's reference to the Direct3D object. The console destroys the 3D screen with itself.
    for (Light* light : {directional, point, spot, sun}) {
        camera->removeLight(light);
        light->release();
    }
    camera->release();
    materials.close();
    DestroyConsole(console);
    // [release]
    return 0;
}
