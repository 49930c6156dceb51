// A lit sphere rendered through the library: a camera at z = -4 looking along +z, each kind of
// light, and the software device. The picture is checked where the camera's view, its fixed
// projection and the viewport put the sphere (its silhouette about 82 pixels from the centre on
// a 320 x 240 screen, the same across and down: a 4:3 picture), and where each light's
// direction, range and cone say it is lit.
#include "Screen3DFixture.h"

#include <cmath>
#include <numbers>

using namespace gfx3dtest;

namespace {

constexpr unsigned background = 0x000000C0;

class LitSceneTest : public Screen3DFixture {
protected:
    void SetUp() override
    {
        Screen3DFixture::SetUp();
        screen = openScreen3D();
        ASSERT_NE(screen, nullptr);
        camera = newCamera();
        ASSERT_NE(camera, nullptr);
        camera->setOrientation(0, 0, 1, 0, 1, 0);
        camera->setPosition(0, 0, -4);
        ASSERT_EQ(camera->activate(), D3D_OK);
        ASSERT_EQ(screen->getDirect3D()->CreateMaterial(&material, nullptr), D3D_OK);
        D3DMATERIAL white{};
        white.dwSize = sizeof white;
        white.diffuse.r = white.diffuse.g = white.diffuse.b = white.diffuse.a = 1.0f;
        material->SetMaterial(&white);
        material->GetHandle(device(), &handle);
        makeSphere();
    }
    void TearDown() override
    {
        if (material)
            material->Release();
        if (camera)
            camera->release();
        Screen3DFixture::TearDown();
    }

    void makeSphere()
    {
        const int rings = 32, segments = 64;
        for (int i = 0; i <= rings; ++i) {
            double theta = std::numbers::pi * i / rings;
            for (int j = 0; j <= segments; ++j) {
                double phi = 2 * std::numbers::pi * j / segments;
                D3DVERTEX v{};
                v.nx = static_cast<float>(std::sin(theta) * std::cos(phi));
                v.ny = static_cast<float>(std::cos(theta));
                v.nz = static_cast<float>(std::sin(theta) * std::sin(phi));
                v.x = v.nx, v.y = v.ny, v.z = v.nz;
                vertices.push_back(v);
            }
        }
        // Clockwise seen from outside (the device culls counter-clockwise triangles).
        auto at = [&](int i, int j) { return static_cast<WORD>(i * (segments + 1) + j); };
        for (int i = 0; i < rings; ++i)
            for (int j = 0; j < segments; ++j)
                for (WORD k :
                    {at(i, j), at(i, j + 1), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)})
                    indices.push_back(k);
    }

    // Renders the sphere lit by `light` alone and answers the back buffer.
    std::vector<uint16_t> render(Light* light)
    {
        EXPECT_EQ(camera->addLight(light), D3D_OK);
        EXPECT_EQ(camera->clear(background, 1, 1), D3D_OK);
        EXPECT_EQ(screen->beginScene(), D3D_OK);
        screen->setAmbient(0);
        device()->SetLightState(D3DLIGHTSTATE_MATERIAL, handle);
        EXPECT_EQ(
            device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, vertices.data(),
                static_cast<DWORD>(vertices.size()), indices.data(), static_cast<DWORD>(indices.size()), 0),
            D3D_OK);
        EXPECT_EQ(screen->endScene(), D3D_OK);
        camera->removeLight(light);
        return backBuffer();
    }

    // The red channel of a pixel, 0-255.
    static int red(const std::vector<uint16_t>& pixels, int x, int y)
    {
        unsigned long rgb = getConsole()->getScreen()->splitColor(pixelOf(pixels, x, y));
        return static_cast<int>((rgb >> 16) & 0xFF);
    }
    static bool isBackground(const std::vector<uint16_t>& pixels, int x, int y)
    {
        return pixelOf(pixels, x, y)
            == getConsole()->getScreen()->makeColor(static_cast<unsigned long>(background));
    }

    Screen3DImpl* screen = nullptr;
    Camera* camera = nullptr;
    IDirect3DMaterial3* material = nullptr;
    D3DMATERIALHANDLE handle = 0;
    std::vector<D3DVERTEX> vertices;
    std::vector<WORD> indices;
};

constexpr int cx = 160, cy = 120;

}  // namespace

TEST_F(LitSceneTest, ProjectionPutsTheSilhouetteWhereA4To3PictureHasIt)
{
    Light* light = newDirectionLight({0, 0, 1}, {1, 1, 1});
    auto pixels = render(light);
    ASSERT_FALSE(pixels.empty());
    // Facing the camera and lit head-on: the centre is at full light.
    EXPECT_GT(red(pixels, cx, cy), 240);
    for (auto [dx, dy] : {std::pair{78, 0}, {-78, 0}, {0, 78}, {0, -78}}) {
        SCOPED_TRACE(testing::Message() << dx << ", " << dy);
        EXPECT_FALSE(isBackground(pixels, cx + dx, cy + dy));
    }
    for (auto [dx, dy] : {std::pair{87, 0}, {-87, 0}, {0, 87}, {0, -87}}) {
        SCOPED_TRACE(testing::Message() << dx << ", " << dy);
        EXPECT_TRUE(isBackground(pixels, cx + dx, cy + dy));
    }
    light->release();
}

TEST_F(LitSceneTest, EachKindLightsWhereItShines)
{
    // Directional along +x and a sun placed at -x: both light the left half only.
    Light* directional = newDirectionLight({1, 0, 0}, {1, 1, 1});
    Light* sun = newSunLight({-1, 0, 0}, {1, 1, 1});
    for (Light* light : {directional, sun}) {
        SCOPED_TRACE(light == sun ? "sun" : "directional");
        auto pixels = render(light);
        ASSERT_FALSE(pixels.empty());
        EXPECT_GT(red(pixels, cx - 60, cy), 150);
        EXPECT_LT(red(pixels, cx + 60, cy), 10);
        EXPECT_FALSE(isBackground(pixels, cx + 60, cy));
        light->release();
    }

    // A point light at the eye: linear attenuation 1 / d at the nearest point, 3 away; nothing
    // when its range ends before the sphere.
    Light* point = newPointLight({0, 0, -4}, {1, 1, 1}, 10);
    auto near = render(point);
    EXPECT_NEAR(red(near, cx, cy), 255 / 3, 16);
    point->setRange(2.5f);
    point->update();
    auto cut = render(point);
    EXPECT_LT(red(cut, cx, cy), 10);
    point->release();

    // A narrow spot from the eye lights the middle only.
    Light* spot = newSpotLight({0, 0, -4}, {0, 0, 1}, {1, 1, 1}, 100, 0.05f, 0.1f);
    auto spotted = render(spot);
    EXPECT_GT(red(spotted, cx, cy), 40);
    EXPECT_LT(red(spotted, cx - 50, cy), 10);
    EXPECT_LT(red(spotted, cx, cy + 50), 10);
    spot->release();
}
