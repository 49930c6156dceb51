// What callers may hand the 3D layer by mistake: rectangles far off the screen, huge and empty
// viewports, non-finite coordinates, zero directions, null pointers. Each gets a result and a
// picture inside the screen, never a crash (the sanitizers watch every write).
#include "Screen3DFixture.h"
#include "SphereMesh.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

using namespace gfx3dtest;

namespace {

// Every ordered comparison with a NaN is false, so a limit written as a plain "less than" test
// lets it through.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
// Like a NaN, infinity has no int value, and converting it is undefined in C++. Code that turns
// coordinates into pixels has to catch both beforehand.
constexpr float endless = std::numeric_limits<float>::infinity();

class BadInputTest : public Screen3DFixture {
protected:
    void SetUp() override
    {
        Screen3DFixture::SetUp();
        screen = openScreen3D();
        ASSERT_NE(screen, nullptr);
        camera = newCamera();
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(camera->activate(), D3D_OK);
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp has failed, so the camera may still be null.
        // It is released while the base fixture is still up.
        if (camera)
            camera->release();
        Screen3DFixture::TearDown();
    }

    Screen3DImpl* screen = nullptr;
    Camera* camera = nullptr;
};

}  // namespace

TEST_F(BadInputTest, QuadsFarOffOrNotFiniteStayOnTheScreen)
{
    const float uv0[2] = {0, 0}, uv1[2] = {1, 1}, uvNan[2] = {notANumber, endless};
    // The first rectangle is 2000000000 wide, which still fits into an int. The second runs from
    // INT_MIN to INT_MAX, so right minus left overflows. The others are turned inside out, wholly
    // off the screen and empty.
    const Rect rects[] = {
        {-1000000000, -1000000000, 1000000000, 1000000000},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {300, 200, 10, 10},
        {5000, 5000, 6000, 6000},
        {10, 10, 10, 10},
    };
    ASSERT_EQ(screen->beginScene(), D3D_OK);
    for (const Rect& r : rects) {
        screen->drawQuad(nullptr, &r, uv0, uv1);
        screen->drawQuad(nullptr, &r, uvNan, uv1);
    }
    screen->drawQuad(nullptr, nullptr, uv0, uv1);
    screen->drawQuad(nullptr, &rects[0], nullptr, uv1);
    EXPECT_EQ(screen->endScene(), D3D_OK);
    // Whatever the device made of them, the screen holds only the quads' white and the clear's black.
    auto pixels = backBuffer();
    // all_of is true for an empty range, so without this check a missing picture would pass.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
    const uint16_t white = screenColour(255, 255, 255);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [&](uint16_t p) { return p == white || p == 0; }));
}

TEST_F(BadInputTest, ViewportsHugeEmptyOrNegative)
{
    // Rectangles reaching past the screen are Direct3D's to take or refuse; a negative extent is
    // no rectangle.
    enum Outcome { accepted, either, invalid };
    struct Case {
        int x, y, w, h;
        Outcome outcome;
    };
    // In the second row even x + w overflows an int. The row starting at -5 has a good size and is
    // refused for its negative origin, while zero extents are accepted.
    const Case cases[] = {
        {0, 0, INT_MAX, INT_MAX, either},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, either},
        {0, 0, 0, 0, accepted},
        {100, 100, 0, 50, accepted},
        {-5, 0, 10, 10, invalid},
        {0, 0, -1, 10, invalid},
    };
    const uint16_t red = screenColour(255, 0, 0);
    camera->setBackgroundColor(red);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.w << ", " << c.h);
        HRESULT set = camera->setViewport(c.x, c.y, c.w, c.h);
        if (c.outcome == accepted) {
            EXPECT_EQ(set, D3D_OK);
        } else if (c.outcome == invalid) {
            EXPECT_EQ(set, DDERR_INVALIDPARAMS);
        }
        // Drawing goes on whatever setViewport answered, so a refused rectangle must leave a
        // viewport that can still be cleared and drawn in.
        camera->clear(0xFFFFFFFF, 1, 1);
        ASSERT_EQ(screen->beginScene(), D3D_OK);
        const float uv[2] = {0, 0};
        const Rect all{0, 0, width, height};
        screen->drawQuad(nullptr, &all, uv, uv);
        EXPECT_EQ(screen->endScene(), D3D_OK);
    }
    // After all the odd rectangles, an ordinary one must still be accepted.
    EXPECT_EQ(camera->setViewport(0, 0, width, height), D3D_OK);
}

TEST_F(BadInputTest, NotFiniteCamerasAndLightsGiveAPictureNotACrash)
{
    // A zero direction has no length to divide by, so normalising it gives NaN. The other lights
    // bring NaN or infinity in directly.
    Light* lights[] = {
        newPointLight({notANumber, 0, 0}, {1, 1, 1}, 10),
        newSpotLight({0, 0, -4}, {0, 0, 0}, {1, 1, 1}, endless, 0.2f, 0.4f),
        newDirectionLight({0, 0, 0}, {endless, notANumber, 1}),
        newSunLight(endless, 0, 0, 1, 1, 1),
    };
    for (Light* light : lights) {
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->update(), D3D_OK);
        EXPECT_EQ(camera->addLight(light), D3D_OK);
    }
    // The sphere's vertices carry normals but no colours of their own, so under lighting their
    // colour comes from a material.
    IDirect3DMaterial3* material = nullptr;
    ASSERT_EQ(screen->getDirect3D()->CreateMaterial(&material, nullptr), D3D_OK);
    D3DMATERIAL white{};
    white.dwSize = sizeof white;
    white.diffuse.r = white.diffuse.g = white.diffuse.b = 1.0f;
    material->SetMaterial(&white);
    D3DMATERIALHANDLE handle = 0;
    material->GetHandle(device(), &handle);
    SphereMesh sphere(8, 16);
    // In turn: a NaN position, axes that are all zero and so have no inverse, an eye moved half a
    // unit along z, and one so far away that its squared distance, 1e60, overflows a float to
    // infinity.
    const Matrix3D eyes[] = {
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, notANumber, 0, 0, 1},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1e30f, 1},
    };
    screen->setFog(0x00808080, notANumber, endless, 1);
    for (const Matrix3D& eye : eyes) {
        camera->followMatrix(&eye);
        Vector3D probe(1, 2, 3);
        // The result is not checked, since no sensible value exists for most of these eyes. The
        // call only has to return.
        camera->toCameraSpace(&probe);
        camera->clear(0, 1, 1);
        ASSERT_EQ(screen->beginScene(), D3D_OK);
        device()->SetLightState(D3DLIGHTSTATE_MATERIAL, handle);
        device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, sphere.vertices.data(),
            static_cast<DWORD>(sphere.vertices.size()), sphere.indices.data(),
            static_cast<DWORD>(sphere.indices.size()), 0);
        EXPECT_EQ(screen->endScene(), D3D_OK);
    }
    // Null input gives a zero vector back instead of a result code, as these calls answer with the
    // vector itself.
    EXPECT_EQ(camera->toCameraSpace(nullptr).x, 0.0f);
    EXPECT_EQ(camera->toCameraSpaceOf(nullptr).z, 0.0f);
    EXPECT_EQ(screen->clearViewport(nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(screen->setRenderTarget(nullptr), DDERR_INVALIDPARAMS);
    for (Light* light : lights) {
        // Taken off the camera before the reference is given up, so the camera does not keep a
        // light that may be gone. The camera itself goes later, in TearDown.
        camera->removeLight(light);
        light->release();
    }
    material->Release();
}
