// Cameras on the software device: the viewport a new camera covers, the view built from
// position and orientation, the fixed projection and activation only when the camera changes,
// clearing (the background colour, black), the listener following the camera until a clear
// commits it, lights added to the viewport, and releasing the current camera.
#include "Screen3DFixture.h"
#include "gfx3d/CameraImpl.h"

#include <cmath>

using namespace gfx3dtest;
namespace vm = platform::testing;

namespace {

// Drives a camera through its public calls and then checks what reached the other side: Direct3D's
// viewport and transforms, back-buffer pixels, and the audio listener. SetUp opens the screen and
// makes one camera, which the tests share through the fixture's fields. Tests that need a second
// camera or a light create and release it themselves. Pixel and projection checks activate the
// camera first, because they read device state that depends on the current viewport.
class CameraTest : public Screen3DFixture {
protected:
    void SetUp() override
    {
        Screen3DFixture::SetUp();
        // The audio device is set before the screen opens; the listener test later requires the
        // console to have a sound device with a listener.
        vm::audio::setDevice({});
        screen = openScreen3D();
        ASSERT_NE(screen, nullptr);
        camera = newCamera();
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override
    {
        // A test that releases the camera itself must null the field, or it would be released
        // twice. The camera goes before the base fixture is torn down.
        if (camera)
            camera->release();
        Screen3DFixture::TearDown();
    }

    // GetCurrentViewport adds a reference, which is given back at once. The result is therefore
    // borrowed: it stays usable only while something else, such as its camera, holds the viewport.
    static IDirect3DViewport3* currentViewport()
    {
        IDirect3DViewport3* viewport = nullptr;
        device()->GetCurrentViewport(&viewport);
        if (viewport)
            viewport->Release();
        return viewport;
    }

    Screen3DImpl* screen = nullptr;
    Camera* camera = nullptr;
};

void expectVector(const Vector3D& v, float x, float y, float z, float within = 1e-5f)
{
    EXPECT_NEAR(v.x, x, within);
    EXPECT_NEAR(v.y, y, within);
    EXPECT_NEAR(v.z, z, within);
}

}  // namespace

TEST_F(CameraTest, NewCameraCoversTheScreen)
{
    EXPECT_STREQ(camera->getTypeName(), "Camera");
    EXPECT_EQ(camera->getLastError(), D3D_OK);
    EXPECT_TRUE(logged(" Info: Created viewport."));
    EXPECT_EQ(camera->reserved3(), 0);
    EXPECT_EQ(camera->reserved4(), 0);
    // Activation makes its viewport current; read it back.
    ASSERT_EQ(camera->activate(), D3D_OK);
    IDirect3DViewport3* viewport = currentViewport();
    ASSERT_NE(viewport, nullptr);
    D3DVIEWPORT2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(viewport->GetViewport2(&desc), D3D_OK);
    EXPECT_EQ(desc.dwX, 0u);
    EXPECT_EQ(desc.dwY, 0u);
    EXPECT_EQ(desc.dwWidth, static_cast<DWORD>(width));
    EXPECT_EQ(desc.dwHeight, static_cast<DWORD>(height));
    // The clip volume starts at the top left corner (-1, 1) and is 2 wide and 2 high, so x runs
    // from -1 to 1 and y from 1 down to -1.
    EXPECT_EQ(desc.dvClipX, -1.0f);
    EXPECT_EQ(desc.dvClipY, 1.0f);
    EXPECT_EQ(desc.dvClipWidth, 2.0f);
    EXPECT_EQ(desc.dvClipHeight, 2.0f);
    EXPECT_EQ(desc.dvMinZ, 0.0f);
    EXPECT_EQ(desc.dvMaxZ, 1.0f);
    // A negative origin is refused, while the all-zero rectangle on the next line is accepted.
    EXPECT_EQ(camera->setViewport(-1, 0, 10, 10), DDERR_INVALIDPARAMS);
    EXPECT_EQ(camera->setViewport(0, 0, 0, 0), D3D_OK);
}

TEST_F(CameraTest, ActivationInstallsTheFixedProjectionOnlyWhenTheCameraChanges)
{
    ASSERT_EQ(camera->activate(), D3D_OK);
    EXPECT_EQ(screen->getCamera(), camera);
    D3DMATRIX p = transform(D3DTRANSFORMSTATE_PROJECTION);
    // This is far / (far - near) for planes at 1 and 150000. Depth becomes (z * q - q) / z, which
    // is 0 at z = 1 and 1 at z = 150000.
    const float q = 150000.0f / 149999.0f;
    EXPECT_EQ(p._11, 2.0f);
    // 8/3 is 4/3 of the horizontal scale of 2, which suits a 4:3 screen.
    EXPECT_FLOAT_EQ(p._22, 8.0f / 3.0f);
    EXPECT_FLOAT_EQ(p._33, q);
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_FLOAT_EQ(p._43, -q);
    EXPECT_EQ(p._44, 0.0f);
    EXPECT_EQ(p._12, 0.0f);
    EXPECT_EQ(p._41, 0.0f);

    // Another viewport made current behind the camera's back stays current: the second
    // activation does not call Direct3D.
    Camera* other = newCamera();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->activate(), D3D_OK);
    IDirect3DViewport3* otherViewport = currentViewport();
    // Makes this camera the screen's current one again, so that the activation after the direct
    // SetCurrentViewport call counts as no change.
    ASSERT_EQ(camera->activate(), D3D_OK);
    IDirect3DViewport3* mine = currentViewport();
    ASSERT_NE(mine, otherViewport);
    ASSERT_EQ(device()->SetCurrentViewport(otherViewport), D3D_OK);
    EXPECT_EQ(camera->activate(), D3D_OK);
    EXPECT_EQ(currentViewport(), otherViewport);

    // Releasing the current camera leaves the screen without one.
    camera->release();
    // Keeps TearDown from releasing the camera a second time.
    camera = nullptr;
    EXPECT_EQ(screen->getCamera(), nullptr);
    other->release();
}

TEST_F(CameraTest, ViewLooksAlongTheDirection)
{
    EXPECT_EQ(camera->setOrientation(1, 0, 0, 0, 1, 0), D3D_OK);
    EXPECT_EQ(camera->setPosition(10, 2, 3), D3D_OK);
    expectVector(camera->getPosition(), 10, 2, 3);
    expectVector(camera->getDirection(), 1, 0, 0);
    // Looking along +x with y up: +z of the world is to the camera's left (left-handed).
    Vector3D ahead(15, 2, 3), above(10, 6, 3), side(10, 2, 1);
    // The offsets from (10, 2, 3) are 5 along +x, 4 up and 2 along -z. They come out as depth 5,
    // height 4 and 2 to the right.
    expectVector(camera->toCameraSpace(&ahead), 0, 0, 5);
    expectVector(camera->toCameraSpace(&above), 0, 4, 0);
    expectVector(camera->toCameraSpace(&side), 2, 0, 0);
    // No activate() call comes before this read, so the view reaches the device without one.
    D3DMATRIX view = transform(D3DTRANSFORMSTATE_VIEW);
    Matrix3D expected = lookAlongMatrix({10, 2, 3}, {1, 0, 0}, {0, 1, 0});
    // For this pose the three entries are 1 (x of the forward axis), -1 (z of the right axis) and
    // -10 (minus the position measured along forward).
    EXPECT_FLOAT_EQ(view._13, expected._13);
    EXPECT_FLOAT_EQ(view._31, expected._31);
    EXPECT_FLOAT_EQ(view._43, expected._43);
    EXPECT_EQ(view._14, 0.0f);
    EXPECT_EQ(view._44, 1.0f);

    // Following a matrix: position from the fourth row, direction from the third, up from the
    // second.
    Matrix3D turned = multiply(rotationY(static_cast<float>(std::numbers::pi / 2)), identityMatrix);
    // The rotation leaves the fourth row without a translation, so the position is written there
    // by hand.
    turned._41 = 1;
    turned._42 = 2;
    turned._43 = 3;
    EXPECT_EQ(camera->followMatrix(&turned), D3D_OK);
    expectVector(camera->getPosition(), 1, 2, 3);
    expectVector(camera->getDirection(), turned._31, turned._32, turned._33);
    Vector3D origin(1, 2, 3);
    // The camera's own position must map to the origin, which fails if the rotation and
    // translation were not updated together.
    expectVector(camera->toCameraSpace(&origin), 0, 0, 0);
    EXPECT_EQ(camera->followMatrix(nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(CameraTest, ClearUsesTheBackgroundForTheMarkerColourAndBlackForZero)
{
    ASSERT_EQ(camera->activate(), D3D_OK);
    const uint16_t red = screenColour(255, 0, 0);
    camera->setBackgroundColor(red);
    EXPECT_EQ(camera->getBackgroundColor(), red);
    ASSERT_EQ(camera->clear(0xFFFFFFFF, 1, 1), D3D_OK);
    auto pixels = backBuffer();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixelOf(pixels, 0, 0), red);
    EXPECT_EQ(pixelOf(pixels, width - 1, height - 1), red);
    // The background is still red here, so a black pixel proves that zero does not fall back on
    // it.
    ASSERT_EQ(camera->clear(0, 1, 0), D3D_OK);
    pixels = backBuffer();
    EXPECT_EQ(pixelOf(pixels, 160, 120), 0);
    // Only the viewport is cleared.
    camera->setBackgroundColor(red);
    // Covers x 10 to 39 and y 20 to 59. The pixels checked below are the first and last inside and
    // three just outside, which are still black from the earlier full-screen clear.
    ASSERT_EQ(camera->setViewport(10, 20, 30, 40), D3D_OK);
    ASSERT_EQ(screen->clearViewport(camera), D3D_OK);
    ASSERT_EQ(camera->clear(0xFFFFFFFF, 1, 0), D3D_OK);
    pixels = backBuffer();
    EXPECT_EQ(pixelOf(pixels, 10, 20), red);
    EXPECT_EQ(pixelOf(pixels, 39, 59), red);
    EXPECT_EQ(pixelOf(pixels, 40, 59), 0);
    EXPECT_EQ(pixelOf(pixels, 39, 60), 0);
    EXPECT_EQ(pixelOf(pixels, 9, 20), 0);
}

TEST_F(CameraTest, ListenerFollowsTheCameraWhenAClearCommits)
{
    ASSERT_NE(getConsole()->getSoundDevice(), nullptr);
    ASSERT_NE(getConsole()->getSoundDevice()->getListener(), nullptr);
    camera->setOrientation(0, 0, 1, 0, 1, 0);
    camera->setPosition(5, 6, 7);
    // Speed is a single number along the viewing direction: facing +z, 3 becomes the listener
    // velocity (0, 0, 3) checked at the end.
    camera->setVelocity(3);
    auto before = vm::audio::appliedListener();
    // The setters alone must not move the applied listener; the position shows up only after the
    // clear.
    EXPECT_NE(before.position[0], 5.0f);
    ASSERT_EQ(camera->clear(0, 1, 1), D3D_OK);
    auto after = vm::audio::appliedListener();
    EXPECT_EQ(after.position[0], 5.0f);
    EXPECT_EQ(after.position[1], 6.0f);
    EXPECT_EQ(after.position[2], 7.0f);
    EXPECT_EQ(after.front[2], 1.0f);
    EXPECT_EQ(after.top[1], 1.0f);
    EXPECT_EQ(after.velocity[2], 3.0f);
}

TEST_F(CameraTest, LightsJoinAndLeaveTheViewport)
{
    Light* light = newDirectionLight({0, 0, 1}, {1, 1, 1});
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(camera->addLight(light), D3D_OK);
    Camera* other = newCamera();
    ASSERT_NE(other, nullptr);
    // A light belongs to one viewport at a time.
    EXPECT_EQ(other->addLight(light), D3DERR_LIGHTHASVIEWPORT);
    // The light has to leave the first viewport before the second camera can take it.
    EXPECT_EQ(camera->removeLight(light), D3D_OK);
    EXPECT_EQ(other->addLight(light), D3D_OK);
    EXPECT_EQ(camera->addLight(nullptr), DDERR_INVALIDPARAMS);
    // Detaches the light before its camera and the light itself are released.
    other->removeLight(light);
    other->release();
    light->release();
}
