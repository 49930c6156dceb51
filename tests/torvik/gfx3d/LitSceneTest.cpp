// A lit sphere rendered through the library: a camera at z = -4 looking along +z, each kind of
// light, and the software device. The picture is checked where the camera's view, its fixed
// projection and the viewport put the sphere (its silhouette about 82 pixels from the centre on
// a 320 x 240 screen, the same across and down: a 4:3 picture), and where each light's
// direction, range and cone say it is lit; and against Mesa's fixed-function pipeline given the
// same scene the OpenGL way.
#include "MesaPeer.h"
#include "Screen3DFixture.h"
#include "SphereMesh.h"

#include <cmath>
#include <numbers>

using namespace gfx3dtest;

namespace {

// A blue that 5-6-5 holds exactly, so that the two pictures agree on it whatever their rounding.
constexpr unsigned background = 0x000000C6;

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
    }
    void TearDown() override
    {
        if (material)
            material->Release();
        if (camera)
            camera->release();
        Screen3DFixture::TearDown();
    }

    // Renders the sphere lit by `light` alone and answers the back buffer.
    std::vector<uint16_t> render(Light* light)
    {
        EXPECT_EQ(camera->addLight(light), D3D_OK);
        EXPECT_EQ(camera->clear(background, 1, 1), D3D_OK);
        EXPECT_EQ(screen->beginScene(), D3D_OK);
        screen->setAmbient(0);
        device()->SetLightState(D3DLIGHTSTATE_MATERIAL, handle);
        EXPECT_EQ(device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, sphere.vertices.data(),
                      static_cast<DWORD>(sphere.vertices.size()), sphere.indices.data(),
                      static_cast<DWORD>(sphere.indices.size()), 0),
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
    SphereMesh sphere;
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

TEST_F(LitSceneTest, EachKindMatchesMesasPicture)
{
    ASSERT_EQ(getConsole()->getScreen()->getFormatCode(), 0) << "the comparison reads 5-6-5 pixels";
    const float spotAngle = 0.5f;
    struct Case {
        const char* name;
        Light* light;
        MesaLight peer;
    };
    // Direct3D's directional light travels along its direction, where OpenGL's comes from its
    // position; a spot cone's full angle is twice OpenGL's cut-off.
    const Case cases[] = {
        {"directional", newDirectionLight({1, -1, 2}, {1, 1, 1}), {{-1, 1, -2, 0}}},
        {"sun", newSunLight({-2, 1, -3}, {1, 1, 1}), {{-2, 1, -3, 0}}},
        {"point", newPointLight({-2, 2, -4}, {1, 1, 1}, 100), {{-2, 2, -4, 1}, {0, 0, 1}, 180, 1}},
        {"spot", newSpotLight({0, 0, -4}, {0.1f, 0, 1}, {1, 1, 1}, 100, spotAngle, spotAngle),
            {{0, 0, -4, 1}, {0.1f, 0, 1}, static_cast<float>(spotAngle / 2 * 180 / std::numbers::pi), 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.light, nullptr);
        auto ours = render(c.light);
        auto mesa = renderWithMesa(sphere, c.peer, background, width, height);
        ASSERT_EQ(mesa.size(), ours.size());
        double quality = psnr565(ours, mesa);
        EXPECT_GE(quality, 30.0);
        // Not a blank match: each picture has the light's side lit.
        EXPECT_GT(*std::max_element(ours.begin(), ours.end()) >> 11, 4);
        RecordProperty(c.name, std::to_string(quality));
        c.light->release();
    }
}
