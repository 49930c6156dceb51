// The Direct3D objects' calls: devices and their z-buffer formats and makers, descriptions, scenes,
// viewports and lights, materials and their handles, vertex buffers, textures of texture
// surfaces (colour keys, mipmap levels, Load), render targets and transformed vertices' fog.
#include "D3DFixture.h"

#include <cstring>

using DeviceTest = D3DFixture;
namespace pt = platform::testing;

namespace {

std::vector<DWORD> zDepths(IDirect3D3* d3d, const GUID& type)
{
    std::vector<DWORD> depths;
    EXPECT_EQ(d3d->EnumZBufferFormats(
                  type,
                  [](LPDDPIXELFORMAT f, LPVOID context) {
                      EXPECT_EQ(f->dwFlags, DDPF_ZBUFFER);
                      static_cast<std::vector<DWORD>*>(context)->push_back(f->dwZBufferBitDepth);
                      return D3DENUMRET_OK;
                  },
                  &depths),
        D3D_OK);
    return depths;
}

DWORD bits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

}  // namespace

TEST_F(DeviceTest, SoftwareDeviceTakesA16BitZBufferAndTheHardwareNoneUntilTheMachineGivesIt)
{
    EXPECT_EQ(zDepths(d3d, IID_IDirect3DRGBDevice), (std::vector<DWORD>{16}));
    EXPECT_TRUE(zDepths(d3d, IID_IDirect3DHALDevice).empty());
    makeDevice(8, 8);
    IDirect3DDevice3* hal = nullptr;
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &hal, nullptr), D3DERR_INVALID_DEVICE);

    pt::DisplayDriverSettings driver = pt::primaryDriver();
    driver.has3D = true;
    driver.halZBufferDepths = {16, 24};
    pt::setPrimaryDriver(driver);
    TearDown();
    IDirectDraw* first = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
    ASSERT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd)), DD_OK);
    first->Release();
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d)), DD_OK);
    EXPECT_EQ(zDepths(d3d, IID_IDirect3DHALDevice), (std::vector<DWORD>{16, 24}));
    // The hardware draws only between video-memory surfaces.
    makeDevice(8, 8);
    EXPECT_EQ(
        d3d->CreateDevice(IID_IDirect3DHALDevice, target, &hal, nullptr), D3DERR_ZBUFF_NEEDS_VIDEOMEMORY);
    DDPIXELFORMAT rgb = rgb565(), z = depth16();
    IDirectDrawSurface4* video
        = surface(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE, &rgb);
    IDirectDrawSurface4* videoDepth = surface(8, 8, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, &z);
    ASSERT_EQ(video->AddAttachedSurface(videoDepth), DD_OK);
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, video, &hal, nullptr), D3D_OK);
    D3DDEVICEDESC hw{}, sw{};
    hw.dwSize = sw.dwSize = D3DDEVICEDESC_SIZE;
    ASSERT_EQ(hal->GetCaps(&hw, &sw), D3D_OK);
    EXPECT_NE(hw.dwFlags, 0u);
    EXPECT_EQ(sw.dwFlags, 0u);
    hal->Release();
}

TEST_F(DeviceTest, DescriptionsAre252BytesAndSayWhatTheSoftwareDeviceDoes)
{
    makeDevice(8, 8);
    D3DDEVICEDESC hw{}, sw{};
    hw.dwSize = sw.dwSize = D3DDEVICEDESC_SIZE;
    ASSERT_EQ(device->GetCaps(&hw, &sw), D3D_OK);
    EXPECT_EQ(hw.dwSize, 252u);
    EXPECT_EQ(hw.dwFlags, 0u);
    EXPECT_EQ(hw.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_FOGRANGE, 0u);  // so range fog stays off here
    EXPECT_EQ(sw.dwDeviceZBufferBitDepth, DDBD_16);
    EXPECT_EQ(sw.dwDeviceRenderBitDepth, DDBD_16);
    EXPECT_EQ(sw.dlcLightingCaps.dwCaps,
        D3DLIGHTCAPS_POINT | D3DLIGHTCAPS_SPOT | D3DLIGHTCAPS_DIRECTIONAL | D3DLIGHTCAPS_PARALLELPOINT);
    sw.dwSize = 200;
    EXPECT_EQ(device->GetCaps(&hw, &sw), DDERR_INVALIDPARAMS);
}

TEST_F(DeviceTest, ADeviceHandsOutTheDirect3DObjectThatMadeItAndKeepsItAlive)
{
    makeDevice(8, 8);
    EXPECT_EQ(device->GetDirect3D(nullptr), DDERR_INVALIDPARAMS);
    IDirect3D3* maker = nullptr;
    ASSERT_EQ(device->GetDirect3D(&maker), D3D_OK);
    EXPECT_EQ(maker, d3d);
    // Three references: the first query's, the device's and this caller's.
    EXPECT_EQ(d3d->Release(), 2u);
    d3d = nullptr;
    IDirect3DMaterial3* material = nullptr;
    ASSERT_EQ(maker->CreateMaterial(&material, nullptr), D3D_OK);
    D3DMATERIALHANDLE handle = 0;
    ASSERT_EQ(material->GetHandle(device, &handle), D3D_OK);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle), D3D_OK);
    material->Release();
    EXPECT_EQ(maker->Release(), 1u);
    // Its last reference is the device's: still there for the next caller.
    IDirect3D3* again = nullptr;
    ASSERT_EQ(device->GetDirect3D(&again), D3D_OK);
    EXPECT_EQ(again, maker);
    EXPECT_EQ(again->Release(), 1u);
}

TEST_F(DeviceTest, DrawsBelongInsideAScene)
{
    makeDevice(8, 8);
    EXPECT_EQ(drawTL({tl(0, 0), tl(8, 0), tl(8, 8)}, {0, 1, 2}), D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    EXPECT_EQ(drawTL({tl(0, 0), tl(8, 0), tl(8, 8)}, {0, 1, 2}, D3DPT_LINELIST), DDERR_UNSUPPORTED);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0x42, nullptr, 0, nullptr, 0, 0),
        D3DERR_INVALIDVERTEXTYPE);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_ZENABLE, 7), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(999), 0), DDERR_INVALIDPARAMS);
    DWORD value = 0;
    ASSERT_EQ(device->GetRenderState(D3DRENDERSTATE_CULLMODE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));  // the default culls counter-clockwise
}

TEST_F(DeviceTest, ViewportsClearTheirRectangleOnlyAndAZeroSizedOneNothing)
{
    makeDevice(8, 8);
    IDirect3DViewport3* loose = nullptr;
    ASSERT_EQ(d3d->CreateViewport(&loose, nullptr), D3D_OK);
    D3DRECT all{};
    all.x2 = all.y2 = 8;
    EXPECT_EQ(loose->Clear2(1, &all, D3DCLEAR_TARGET, 0, 1, 0), D3DERR_VIEWPORTHASNODEVICE);
    loose->Release();

    clear(0);
    setViewport(2, 2, 4, 4);
    ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET, 0xFFFFFF, 1, 0), D3D_OK);
    std::vector<uint32_t> p = colours();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(p[y * 8 + x] != 0, x >= 2 && x < 6 && y >= 2 && y < 6);
    clear(0);
    setViewport(3, 3, 0, 0);
    ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET, 0xFFFFFF, 1, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(drawTL({tl(0, 0), tl(8, 0), tl(8, 8)}, {0, 1, 2}), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    for (uint32_t c : colours())
        EXPECT_EQ(c, 0u);
}

TEST_F(DeviceTest, ALightBelongsToOneViewportAndOnlyActiveLightsShine)
{
    makeDevice(8, 8);
    IDirect3DLight* light = nullptr;
    ASSERT_EQ(d3d->CreateLight(&light, nullptr), D3D_OK);
    D3DLIGHT2 l{};
    l.dwSize = sizeof l;
    l.dltType = D3DLIGHT_DIRECTIONAL;
    l.dcvColor = {{1}, {1}, {1}, {0.25f}};
    l.dvDirection = {{0}, {0}, {1}};
    l.dwFlags = D3DLIGHT_ACTIVE;
    ASSERT_EQ(light->SetLight(&l), D3D_OK);
    EXPECT_EQ(viewport->DeleteLight(light), D3DERR_LIGHTNOTINTHISVIEWPORT);
    ASSERT_EQ(viewport->AddLight(light), D3D_OK);
    EXPECT_EQ(viewport->AddLight(light), D3DERR_LIGHTHASVIEWPORT);

    IDirect3DMaterial3* material = nullptr;
    ASSERT_EQ(d3d->CreateMaterial(&material, nullptr), D3D_OK);
    D3DMATERIAL m{};
    m.dwSize = sizeof m;
    m.diffuse = {{1}, {0.5f}, {0}, {1}};
    ASSERT_EQ(material->SetMaterial(&m), D3D_OK);
    D3DMATERIAL back{};
    back.dwSize = sizeof back;
    ASSERT_EQ(material->GetMaterial(&back), D3D_OK);
    EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0);
    D3DMATERIALHANDLE handle = 0;
    ASSERT_EQ(material->GetHandle(device, &handle), D3D_OK);
    EXPECT_NE(handle, 0u);
    ASSERT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle), D3D_OK);

    D3DMATRIX identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3DMATRIX projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -0.5f, 0};
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity), D3D_OK);
    // A square facing the light (its normal towards the eye, against the light's direction).
    D3DVERTEX square[4] = {};
    const float corners[4][2] = {{-4, 4}, {4, 4}, {4, -4}, {-4, -4}};
    for (int i = 0; i < 4; ++i) {
        square[i].x = corners[i][0];
        square[i].y = corners[i][1];
        square[i].z = 2;
        square[i].nz = -1;
    }
    WORD quad[6] = {0, 1, 2, 0, 2, 3};
    auto draw = [&] {
        clear(0);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, square, 4, quad, 6, 0), D3D_OK);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        return colours()[36];
    };
    EXPECT_EQ(draw(), 0xFF7D00u);  // diffuse × light (half green is 31 of 63)
    l.dwFlags = 0;
    ASSERT_EQ(light->SetLight(&l), D3D_OK);
    EXPECT_EQ(draw(), 0u);
    l.dwFlags = D3DLIGHT_ACTIVE;
    ASSERT_EQ(light->SetLight(&l), D3D_OK);
    ASSERT_EQ(viewport->DeleteLight(light), D3D_OK);
    EXPECT_EQ(draw(), 0u);
    // A released material's handle lights nothing.
    ASSERT_EQ(viewport->AddLight(light), D3D_OK);
    material->Release();
    EXPECT_EQ(draw(), 0u);
    light->Release();
}

TEST_F(DeviceTest, VertexBuffersLockUntilOptimisedAndDrawLikeArrays)
{
    makeDevice(8, 8, false);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    D3DVERTEXBUFFERDESC desc{sizeof desc, D3DVBCAPS_SYSTEMMEMORY | D3DVBCAPS_WRITEONLY, D3DFVF_TLVERTEX, 3};
    IDirect3DVertexBuffer* buffer = nullptr;
    ASSERT_EQ(d3d->CreateVertexBuffer(&desc, &buffer, 0, nullptr), D3D_OK);
    D3DVERTEXBUFFERDESC odd = desc;
    odd.dwFVF = 0x142;
    IDirect3DVertexBuffer* refused = nullptr;
    EXPECT_EQ(d3d->CreateVertexBuffer(&odd, &refused, 0, nullptr), D3DERR_INVALIDVERTEXFORMAT);
    void* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(buffer->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &data, &size), D3D_OK);
    EXPECT_EQ(size, 96u);
    D3DTLVERTEX v[3] = {tl(0, 0, 0.5f, 0xFF0000), tl(8, 0, 0.5f, 0xFF0000), tl(0, 8, 0.5f, 0xFF0000)};
    std::memcpy(data, v, sizeof v);
    WORD indices[3] = {0, 1, 2};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(
        device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, indices, 3, 0), D3DERR_VERTEXBUFFERLOCKED);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    ASSERT_EQ(buffer->Optimize(device, 0), D3D_OK);
    EXPECT_EQ(buffer->Lock(0, &data, nullptr), D3DERR_VERTEXBUFFEROPTIMIZED);
    EXPECT_EQ(device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, indices, 3, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(colours()[8 + 1], 0xFF0000u);
    buffer->Release();
}

class TextureTest : public D3DFixture {
protected:
    // A texture whose levels are filled with one colour each.
    IDirect3DTexture2* texture(
        int size, std::vector<uint16_t> levelColours, IDirectDrawSurface4** top = nullptr)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
        desc.dwWidth = desc.dwHeight = static_cast<DWORD>(size);
        desc.dwMipMapCount = static_cast<DWORD>(levelColours.size());
        desc.ddpfPixelFormat = rgb565();
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY
            | (levelColours.size() > 1 ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0);
        if (levelColours.size() == 1)
            desc.dwFlags &= ~DDSD_MIPMAPCOUNT;
        IDirectDrawSurface4* surface = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DD_OK);
        made.push_back(surface);
        IDirectDrawSurface4* level = surface;
        for (size_t i = 0; i < levelColours.size(); ++i, size /= 2) {
            write(level, std::vector<uint16_t>(static_cast<size_t>(size) * size, levelColours[i]));
            if (i + 1 < levelColours.size()) {
                DDSCAPS2 caps{};
                caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
                EXPECT_EQ(level->GetAttachedSurface(&caps, &level), DD_OK);
                level->Release();
            }
        }
        if (top)
            *top = surface;
        IDirect3DTexture2* t = nullptr;
        EXPECT_EQ(surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&t)), DD_OK);
        return t;
    }

    uint16_t drawSquare(float size)
    {
        clear(0);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(drawTL({tl(0, 0, 0.5f, 0xFFFFFFFF, 0, 0), tl(size, 0, 0.5f, 0xFFFFFFFF, 1, 0),
                             tl(size, size, 0.5f, 0xFFFFFFFF, 1, 1), tl(0, size, 0.5f, 0xFFFFFFFF, 0, 1)},
                      {0, 1, 2, 0, 2, 3}),
            D3D_OK);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        return read(target)[static_cast<size_t>(width) + 1];
    }
};

TEST_F(TextureTest, OnlyTextureSurfacesHaveATextureInterface)
{
    IDirectDrawSurface4* plain = surface(8, 8);
    IDirect3DTexture2* t = nullptr;
    EXPECT_EQ(plain->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&t)), E_NOINTERFACE);
    EXPECT_EQ(t, nullptr);
}

TEST_F(TextureTest, TheFootprintChoosesTheMipmapLevel)
{
    makeDevice(64, 64, false);
    IDirect3DTexture2* t = texture(32, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x0010});
    ASSERT_EQ(device->SetTexture(0, t), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT), D3D_OK);
    EXPECT_EQ(drawSquare(32), 0xF800);  // one texel a pixel: the top level
    EXPECT_EQ(drawSquare(64), 0xF800);  // magnified
    EXPECT_EQ(drawSquare(16), 0x07E0);  // two texels a pixel: the next level
    EXPECT_EQ(drawSquare(8), 0x001F);
    // Linear between levels: 1.5 texels a pixel lies between the first two.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_LINEAR), D3D_OK);
    uint16_t between = drawSquare(21.33f);
    EXPECT_GT(between >> 11, 4);
    EXPECT_LT(between >> 11, 28);
    EXPECT_GT((between >> 5) & 63, 8);
    EXPECT_LT((between >> 5) & 63, 56);
    EXPECT_EQ(drawSquare(64), 0xF800);  // magnified: the top level alone
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE), D3D_OK);
    EXPECT_EQ(drawSquare(8), 0xF800);
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    t->Release();
}

TEST_F(TextureTest, KeyedTexelsLeaveColourAndDepthAloneWhileKeyingIsOn)
{
    makeDevice(8, 8);
    IDirectDrawSurface4* top = nullptr;
    IDirect3DTexture2* t = texture(4, {0x1234}, &top);
    setKey(top, 0x1234);
    ASSERT_EQ(device->SetTexture(0, t), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    EXPECT_EQ(drawSquare(8), 0x1234);  // keying off by default
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE), D3D_OK);
    EXPECT_EQ(drawSquare(8), 0);
    std::vector<uint16_t> z = read(depth);
    EXPECT_EQ(z[9], 0xFFFF);
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    t->Release();
}

TEST_F(TextureTest, LoadCopiesEveryLevelAndTheKey)
{
    makeDevice(8, 8, false);
    IDirectDrawSurface4* sourceTop = nullptr;
    IDirect3DTexture2* source = texture(8, {0x1111, 0x2222}, &sourceTop);
    setKey(sourceTop, 0x1111);
    IDirectDrawSurface4* destinationTop = nullptr;
    IDirect3DTexture2* destination = texture(8, {0x7777, 0x8888}, &destinationTop);
    ASSERT_EQ(destination->Load(source), D3D_OK);
    EXPECT_EQ(read(destinationTop)[0], 0x1111);
    DDCOLORKEY key{};
    ASSERT_EQ(destinationTop->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0x1111u);
    IDirect3DTexture2* small = texture(4, {0x3333});
    EXPECT_EQ(destination->Load(small), DDERR_INVALIDPARAMS);
    D3DTEXTUREHANDLE a = 0, b = 0;
    ASSERT_EQ(source->GetHandle(device, &a), D3D_OK);
    ASSERT_EQ(destination->GetHandle(device, &b), D3D_OK);
    EXPECT_NE(a, b);
    small->Release();
    source->Release();
    destination->Release();
}

TEST_F(DeviceTest, TransformedVerticesCarryTheirFogInTheSpecularAlpha)
{
    makeDevice(8, 8, false);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x0000FF), D3D_OK);
    ASSERT_EQ(device->SetLightState(D3DLIGHTSTATE_FOGSTART, bits(1)), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    auto square = [&](DWORD specular) {
        return drawTL(
            {tl(0, 0, 0.5f, 0xFF0000, 0, 0, 1, specular), tl(8, 0, 0.5f, 0xFF0000, 0, 0, 1, specular),
                tl(8, 8, 0.5f, 0xFF0000, 0, 0, 1, specular), tl(0, 8, 0.5f, 0xFF0000, 0, 0, 1, specular)},
            {0, 1, 2, 0, 2, 3});
    };
    ASSERT_EQ(square(0x00000000), D3D_OK);  // fully fogged
    EXPECT_EQ(colours()[36], 0x0000FFu);
    ASSERT_EQ(square(0xFF000000), D3D_OK);  // clear
    EXPECT_EQ(colours()[36], 0xFF0000u);
    ASSERT_EQ(device->EndScene(), D3D_OK);
}

TEST_F(DeviceTest, RenderTargetsChangeWithTheirZBuffer)
{
    makeDevice(8, 8);
    DDPIXELFORMAT rgb = rgb565();
    IDirectDrawSurface4* other = surface(4, 4, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, &rgb);
    ASSERT_EQ(device->SetRenderTarget(other, 0), D3D_OK);
    IDirectDrawSurface4* now = nullptr;
    ASSERT_EQ(device->GetRenderTarget(&now), D3D_OK);
    EXPECT_EQ(now, other);
    now->Release();
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    setViewport(0, 0, 4, 4);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(
        drawTL({tl(0, 0, 0.5f, 0xFFFFFF), tl(100, 0, 0.5f, 0xFFFFFF), tl(0, 100, 0.5f, 0xFFFFFF)}, {0, 1, 2}),
        D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    for (uint16_t p : read(other))
        EXPECT_EQ(p, 0xFFFF);
    EXPECT_EQ(device->SetRenderTarget(depth, 0), DDERR_INVALIDPARAMS);
}
