// Pictures checked against Mesa's GL on llvmpipe: a sphere lit by each kind of light, a
// textured floor in linear fog and a colour-keyed sprite, each rendered by the device and by
// the peer with the same state, required to match within a PSNR of 30 dB (both pictures are
// written out when they do not). What remains between the two comes from the APIs' own rules:
// the device interpolates colours and fog linearly on the screen where GL corrects them for
// perspective, its texture coordinates are exact every 16 pixels and linear between, and its
// mipmap level is chosen once per 16 pixels.
#include "D3DFixture.h"
#include "Scenes.h"
#include "TestSupport.h"

#include <fstream>

namespace {

// Takes the mean squared difference over the three low bytes of each pixel and ignores the top
// byte. Both pictures must have the same size, because b is read at a's indices; expectMatch
// asserts that first. Identical pictures give 99 instead of a division by zero. A picture off by 8
// in every channel has a mean of 64 and scores about 30.07 dB, just above the limit; off by 9 it
// scores about 29.05 and fails.
double psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16}) {
            // The cast turns the subtraction into doubles. Between the two unsigned bytes, 3 − 5
            // would wrap to a huge number.
            double d = static_cast<double>((a[i] >> shift) & 0xFF) - ((b[i] >> shift) & 0xFF);
            sum += d * d;
        }
    double mse = sum / (3.0 * a.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Writes a binary PPM: a text header, then three bytes per pixel, top row first. The stream must
// be binary, or a platform that translates line ends would insert bytes wherever a colour holds
// the value 10.
void writePicture(const std::filesystem::path& path, const std::vector<uint32_t>& pixels, int w, int h)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (uint32_t p : pixels) {
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        out.write(rgb, 3);
    }
}

}  // namespace

class PeerTest : public D3DFixture {
protected:
    // Makes one surface chain for the scene's levels, fills it from the top down and returns the
    // texture interface of the top. The caller releases that interface; the surface's own
    // reference stays in made. Returns null if the surface could not be created.
    IDirect3DTexture2* makeTexture(const Scene& s)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<DWORD>(s.textureWidth);
        desc.dwHeight = static_cast<DWORD>(s.textureHeight);
        desc.ddpfPixelFormat = rgb565();
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        // A single level stays a plain texture. foggedFloor has seven levels, 64 × 64 down to 1 ×
        // 1, and takes this branch; keyedSprite has one and does not.
        if (s.levels.size() > 1) {
            desc.dwFlags |= DDSD_MIPMAPCOUNT;
            desc.dwMipMapCount = static_cast<DWORD>(s.levels.size());
            desc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        }
        IDirectDrawSurface4* top = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &top, nullptr), DD_OK);
        if (!top)
            return nullptr;
        made.push_back(top);
        IDirectDrawSurface4* level = top;
        for (size_t i = 0; i < s.levels.size() && level; ++i) {
            write(level, s.levels[i]);
            // The key belongs to a surface, not to the chain, so it is set on every level.
            if (s.colourKey)
                setKey(level, s.key);
            DDSCAPS2 caps{};
            caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
            IDirectDrawSurface4* next = nullptr;
            if (i + 1 < s.levels.size()) {
                EXPECT_EQ(level->GetAttachedSurface(&caps, &next), DD_OK);
                // GetAttachedSurface hands out a reference of its own. It can be given back at
                // once, because the level belongs to the chain that top keeps alive.
                if (next)
                    next->Release();
            }
            level = next;
        }
        IDirect3DTexture2* texture = nullptr;
        EXPECT_EQ(top->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture)), DD_OK);
        return texture;
    }

    // Sets the scene up on a new device, draws it and returns the picture. The scene is taken by
    // value so that its lights, material and matrices can be passed through non-const pointers.
    // The interfaces made here are held until the scene has ended and released before the return.
    std::vector<uint32_t> renderWithDevice(Scene s)
    {
        makeDevice(s.width, s.height);
        clear(s.clearColour);
        IDirect3DMaterial3* material = nullptr;
        std::vector<IDirect3DLight*> lights;
        IDirect3DTexture2* texture = nullptr;
        EXPECT_EQ(d3d->CreateMaterial(&material, nullptr), D3D_OK);
        EXPECT_EQ(material->SetMaterial(&s.material), D3D_OK);
        D3DMATERIALHANDLE handle = 0;
        // The light state takes a number, not an interface, so the material is first given a
        // handle on this device.
        EXPECT_EQ(material->GetHandle(device, &handle), D3D_OK);
        EXPECT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle), D3D_OK);
        EXPECT_EQ(device->SetLightState(D3DLIGHTSTATE_AMBIENT, s.ambient), D3D_OK);
        for (D3DLIGHT2& l : s.lights) {
            IDirect3DLight* light = nullptr;
            EXPECT_EQ(d3d->CreateLight(&light, nullptr), D3D_OK);
            EXPECT_EQ(light->SetLight(&l), D3D_OK);
            EXPECT_EQ(viewport->AddLight(light), D3D_OK);
            lights.push_back(light);
        }
        EXPECT_EQ(device->SetTransform(D3DTRANSFORMSTATE_WORLD, &s.world), D3D_OK);
        EXPECT_EQ(device->SetTransform(D3DTRANSFORMSTATE_VIEW, &s.view), D3D_OK);
        EXPECT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &s.projection), D3D_OK);
        EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, s.specular), D3D_OK);
        EXPECT_EQ(
            device->SetRenderState(D3DRENDERSTATE_CULLMODE, s.cull ? D3DCULL_CCW : D3DCULL_NONE), D3D_OK);
        if (s.fog) {
            // The states take DWORDs but the fog range is floating point, so the bits are copied
            // unchanged: 4.0f goes in as 0x40800000. A plain conversion would pass the integer 4,
            // which read back as a float is almost zero.
            float start = s.fogStart, end = s.fogEnd;
            DWORD startBits, endBits;
            std::memcpy(&startBits, &start, 4);
            std::memcpy(&endBits, &end, 4);
            EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE), D3D_OK);
            EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, s.fogColour), D3D_OK);
            EXPECT_EQ(device->SetLightState(D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR), D3D_OK);
            EXPECT_EQ(device->SetLightState(D3DLIGHTSTATE_FOGSTART, startBits), D3D_OK);
            EXPECT_EQ(device->SetLightState(D3DLIGHTSTATE_FOGEND, endBits), D3D_OK);
        }
        if (!s.levels.empty()) {
            texture = makeTexture(s);
            EXPECT_EQ(device->SetTexture(0, texture), D3D_OK);
            // The texture alone gives the colour, so the vertices' lighting does not reach
            // textured scenes. The point mipmap filter below picks one level; at the default
            // setting the smaller levels would not be used.
            EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
            EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT), D3D_OK);
            EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, s.colourKey), D3D_OK);
        }
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        // Untransformed vertices go through the matrices and lights set above. Screen vertices
        // skip both, which is why keyedSprite can leave its matrices zero.
        if (s.screenVertices.empty())
            EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, s.vertices.data(),
                          static_cast<DWORD>(s.vertices.size()), s.indices.data(),
                          static_cast<DWORD>(s.indices.size()), 0),
                D3D_OK);
        else
            EXPECT_EQ(drawTL(s.screenVertices, s.indices), D3D_OK);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        // Unbinds the texture first, so that the device no longer refers to it when the reference
        // held here goes.
        EXPECT_EQ(device->SetTexture(0, nullptr), D3D_OK);
        if (texture)
            texture->Release();
        for (IDirect3DLight* l : lights)
            l->Release();
        material->Release();
        return colours();
    }

    // Renders the scene both ways and compares. The name labels the output and forms the file
    // names, so it must be usable as part of a path.
    void expectMatch(const Scene& scene, const std::string& name)
    {
        std::vector<uint32_t> ours = renderWithDevice(scene);
        std::vector<uint32_t> peer = renderWithMesa(scene);
        // Must stay ahead of psnr, which would otherwise read past the end of a shorter picture.
        // The assertion leaves this method but not the calling test.
        ASSERT_EQ(peer.size(), ours.size()) << "Mesa's off-screen context could not be made";
        double db = psnr(ours, peer);
        std::cout << name << ": PSNR " << db << " dB against Mesa\n";
        EXPECT_GE(db, 30.0) << name;
        if (db < 30.0 || std::getenv("TORVIK_KEEP_PICTURES")) {
            // The variable does two jobs: being set keeps the pictures even when they match, and
            // its value is the directory they go to. That directory must exist, since opening a
            // stream creates no folders.
            std::filesystem::path dir = std::getenv("TORVIK_KEEP_PICTURES")
                ? std::filesystem::path(std::getenv("TORVIK_KEEP_PICTURES"))
                : testsupport::scratchDir();
            writePicture(dir / (name + "-device.ppm"), ours, scene.width, scene.height);
            writePicture(dir / (name + "-mesa.ppm"), peer, scene.width, scene.height);
            std::cout << "pictures in " << dir << "\n";
        }
    }
};

TEST_F(PeerTest, SphereLitByEachKindOfLightMatchesMesa)
{
    const std::pair<D3DLIGHTTYPE, const char*> kinds[] = {{D3DLIGHT_DIRECTIONAL, "directional"},
        {D3DLIGHT_POINT, "point"}, {D3DLIGHT_SPOT, "spot"}, {D3DLIGHT_PARALLELPOINT, "parallel-point"}};
    for (auto [type, name] : kinds) {
        SCOPED_TRACE(name);
        expectMatch(litSphere(lightOf(type)), std::string("sphere-") + name);
        // Every render makes a device and adds lights that are not removed, so the next kind
        // starts from a fresh fixture. The SetUp after the last kind leaves the fixture in the
        // state that the framework's own TearDown expects.
        TearDown();
        SetUp();
    }
}

TEST_F(PeerTest, SpecularHighlightMatchesMesa)
{
    // The sphere's material has a specular colour and power in all these scenes; without this
    // switch they have no effect on the device's picture.
    Scene s = litSphere(lightOf(D3DLIGHT_DIRECTIONAL));
    s.specular = true;
    expectMatch(s, "sphere-specular");
}

TEST_F(PeerTest, TexturedFloorInLinearFogMatchesMesa) { expectMatch(foggedFloor(), "floor"); }

TEST_F(PeerTest, ColourKeyedSpriteMatchesMesa) { expectMatch(keyedSprite(), "sprite"); }
