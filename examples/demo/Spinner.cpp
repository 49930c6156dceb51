// The demo's spinning torus. The library's 3D screen gives the device, the camera its viewport,
// view and projection, the lights their Direct3D lights; the torus's vertices and its material
// are the demo's own, drawn straight through the device as a program without meshes would.
#include "Spinner.h"

#include "platform/d3d.h"
#include "platform/ddraw.h"

#include <cmath>
#include <numbers>

namespace {

// The grid has 41 x 21 = 861 vertices and 40 x 20 x 6 = 4800 indices. Indices are WORDs, so finer
// segment counts must keep (ringSegments + 1) * (tubeSegments + 1) within 65536.
constexpr int ringSegments = 40;
constexpr int tubeSegments = 20;
constexpr float ringRadius = 0.7f;
constexpr float tubeRadius = 0.28f;
constexpr DWORD textureSide = 64;

D3DCOLORVALUE colourValue(float r, float g, float b)
{
    D3DCOLORVALUE c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = 1.0f;
    return c;
}

}  // namespace

// Each early return leaves prepared false, which makes draw() refuse to run, while the destructor
// still releases whatever was made up to that point. The device check comes first because
// makeMaterial() goes through the device. A failure in tryTexture() is not checked: the torus is
// then drawn untextured.
Spinner::Spinner(Console* console, Drawable* picture)
{
    screen3D = initScreen3D();
    if (!screen3D || screen3D->getLastResult() != 0 || !screen3D->getDevice())
        return;
    camera = newCamera();
    if (!camera || camera->getLastError() != 0)
        return;
    camera->setOrientation(0, 0, 1, 0, 1, 0);
    // Five units back on the z axis and facing along +z, so the torus, which draw() places at z =
    // 0, lies in front of the camera.
    camera->setPosition(0, 0, -5);
    keyLight = newDirectionLight({0.4f, -0.6f, 0.7f}, {0.85f, 0.85f, 0.95f});
    warmLight = newPointLight({-2.5f, 1.5f, -2.0f}, {1.0f, 0.55f, 0.2f}, 30.0f);
    if (!keyLight || !warmLight)
        return;
    camera->addLight(keyLight);
    camera->addLight(warmLight);
    if (!makeMaterial())
        return;
    makeTorus();
    tryTexture(console->getWindow(), picture);
    prepared = true;
}

// Every pointer is tested because construction may have stopped halfway. The texture goes before
// its surface, and the surface before the DirectDraw object that created it; the lights leave the
// camera before they are released. The 3D screen is not released here.
Spinner::~Spinner()
{
    if (texture)
        texture->Release();
    if (textureSurface)
        textureSurface->Release();
    if (ownDirectDraw)
        ownDirectDraw->Release();
    if (material)
        material->Release();
    if (direct3D)
        direct3D->Release();
    for (Light* light : {keyLight, warmLight})
        if (light) {
            if (camera)
                camera->removeLight(light);
            light->release();
        }
    if (camera)
        camera->release();
}

// The material comes from the Direct3D object that made the 3D screen's device.
bool Spinner::makeMaterial()
{
    // GetDirect3D hands out a counted reference, which the destructor gives back. The || stops at
    // the first failure, so CreateMaterial is never called through a null direct3D.
    if (FAILED(screen3D->getDevice()->GetDirect3D(&direct3D))
        || FAILED(direct3D->CreateMaterial(&material, nullptr)))
        return false;
    // Zeroed first, so the fields not set below, such as the emissive colour and the texture
    // handle, stay at nothing.
    D3DMATERIAL description{};
    description.dwSize = sizeof description;
    description.diffuse = colourValue(0.8f, 0.75f, 0.95f);
    description.ambient = colourValue(0.8f, 0.75f, 0.95f);
    description.specular = colourValue(1.0f, 1.0f, 1.0f);
    description.power = 24.0f;
    return SUCCEEDED(material->SetMaterial(&description))
        && SUCCEEDED(material->GetHandle(screen3D->getDevice(), &materialHandle));
}

// u runs round the ring and v round the tube; for i = j = 0 the vertex is (0.98, 0, 0) with normal
// (1, 0, 0). Both loops include their last step, which repeats the first positions: the seam needs
// its own vertices because the texture coordinates there differ (tu is 0 at i = 0 but 2 at i =
// 40).
void Spinner::makeTorus()
{
    const double turn = 2.0 * std::numbers::pi;
    for (int i = 0; i <= ringSegments; ++i) {
        double u = turn * i / ringSegments;
        for (int j = 0; j <= tubeSegments; ++j) {
            double v = turn * j / tubeSegments;
            double spread = ringRadius + tubeRadius * std::cos(v);
            D3DVERTEX vertex{};
            vertex.x = static_cast<float>(spread * std::cos(u));
            vertex.y = static_cast<float>(tubeRadius * std::sin(v));
            vertex.z = static_cast<float>(spread * std::sin(u));
            vertex.nx = static_cast<float>(std::cos(v) * std::cos(u));
            vertex.ny = static_cast<float>(std::sin(v));
            vertex.nz = static_cast<float>(std::cos(v) * std::sin(u));
            // tu reaches 2, so the picture goes twice round the ring but only once round the tube.
            vertex.tu = static_cast<float>(2.0 * i / ringSegments);
            vertex.tv = static_cast<float>(1.0 * j / tubeSegments);
            vertices.push_back(vertex);
        }
    }
    // Clockwise on the screen seen from outside: the device culls the other winding.
    auto at = [](int i, int j) { return static_cast<WORD>(i * (tubeSegments + 1) + j); };
    // Two triangles for each grid cell, sharing the edge between its second and third corners.
    // Cell (0, 0) gives 0, 1, 21 and 21, 1, 22; the highest index is at(40, 20) = 860, the last
    // vertex.
    for (int i = 0; i < ringSegments; ++i)
        for (int j = 0; j < tubeSegments; ++j)
            for (WORD index :
                {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)})
                indices.push_back(index);
}

// The picture scaled into a texture surface of the demo's own (the library's textures come
// later), made by a DirectDraw object of its own: 64 x 64, in the picture's pixel format.
void Spinner::tryTexture(HWND window, Drawable* picture)
{
    IDirectDrawSurface4* source = picture ? picture->getSurface() : nullptr;
    if (!source)
        return;
    IDirectDraw* first = nullptr;
    if (FAILED(DirectDrawCreate(nullptr, &first, nullptr)))
        return;
    // The version 4 interface holds its own reference, so the first one can be released at once
    // whether or not the query succeeded.
    HRESULT result = first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&ownDirectDraw));
    first->Release();
    if (FAILED(result) || FAILED(ownDirectDraw->SetCooperativeLevel(window, DDSCL_NORMAL)))
        return;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = desc.dwHeight = textureSide;
    // GetPixelFormat needs the structure's size filled in before the call.
    desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
    if (FAILED(source->GetPixelFormat(&desc.ddpfPixelFormat))
        || FAILED(ownDirectDraw->CreateSurface(&desc, &textureSurface, nullptr))) {
        textureSurface = nullptr;
        return;
    }
    RECT whole{0, 0, static_cast<LONG>(textureSide), static_cast<LONG>(textureSide)};
    // A null source rectangle means the whole picture, which Blt stretches or shrinks to the 64 x
    // 64 square. If either step fails, texture stays null and draw() takes its untextured path.
    if (FAILED(textureSurface->Blt(&whole, source, nullptr, DDBLT_WAIT, nullptr))
        || FAILED(textureSurface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture))))
        texture = nullptr;
}

int Spinner::draw(int frame)
{
    if (!prepared)
        return -1;
    IDirect3DDevice3* device = screen3D->getDevice();
    if (HRESULT result = camera->activate(); FAILED(result))
        return result;
    // Depth only: the 2D scene already in the back buffer stays behind the torus.
    if (HRESULT result = camera->clear(0, 0, 1); FAILED(result))
        return result;
    if (HRESULT result = screen3D->beginScene(); FAILED(result))
        return result;
    screen3D->setAmbient(0x00282830);
    // The angles depend only on the frame number: a full turn takes about 299 frames about x and
    // 190 about y. The offset is written into the finished rotation, so the torus spins about its
    // own centre, left of the middle.
    Matrix3D world = multiply(rotationX(frame * 0.021f), rotationY(frame * 0.033f));
    world._41 = -1.25f;
    world._42 = 0.2f;
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&world));
    device->SetLightState(D3DLIGHTSTATE_MATERIAL, materialHandle);
    // Holds the stage's previous colour operation, put back after drawing so that later users of
    // the device do not inherit the modulation.
    DWORD colourOp = D3DTOP_SELECTARG1;
    if (texture) {
        // Modulated, so the picture stays lit (the software device's default shows it unlit).
        device->GetTextureStageState(0, D3DTSS_COLOROP, &colourOp);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTexture(0, texture);
    }
    HRESULT drawn = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, vertices.data(),
        static_cast<DWORD>(vertices.size()), indices.data(), static_cast<DWORD>(indices.size()), 0);
    if (texture) {
        // Unbinds the texture so the device keeps no reference to it between frames.
        device->SetTexture(0, nullptr);
        device->SetTextureStageState(0, D3DTSS_COLOROP, colourOp);
    }
    // The scene is closed even when drawing failed, since a begun scene must be ended before the
    // next one; the drawing error is then reported in preference to the closing one.
    HRESULT ended = screen3D->endScene();
    return FAILED(drawn) ? drawn : ended;
}

std::string Spinner::describe() const
{
    if (!prepared)
        return "no 3D object";
    return std::string("a lit, spinning torus of ") + std::to_string(indices.size() / 3) + " triangles, "
        + (texture ? "textured with the picture" : "untextured");
}
