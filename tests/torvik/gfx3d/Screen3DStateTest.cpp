// The 3D screen's state operations on the software device: fog on and off, the depth test with
// its "leave as it is" arguments, ambient light, and the screen-space quad's pixels (a texture
// released while current is drawn no more).
#include "Screen3DFixture.h"
#include "torvik/Texture.h"

#include <bit>

using namespace gfx3dtest;

namespace {

using Screen3DStateTest = Screen3DFixture;

DWORD bitsOf(float value) { return std::bit_cast<DWORD>(value); }

}  // namespace

TEST_F(Screen3DStateTest, FogOnSetsLinearFogAndFogOffOnlySwitchesItOff)
{
    Screen3DImpl* screen = openScreen3D();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->setFog(0x00336699, 10.0f, 250.0f, 1), 0);
    EXPECT_EQ(renderState(D3DRENDERSTATE_FOGENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(renderState(D3DRENDERSTATE_FOGCOLOR), 0x00336699u);
    EXPECT_EQ(lightState(D3DLIGHTSTATE_FOGMODE), static_cast<DWORD>(D3DFOG_LINEAR));
    EXPECT_EQ(lightState(D3DLIGHTSTATE_FOGSTART), bitsOf(10.0f));
    EXPECT_EQ(lightState(D3DLIGHTSTATE_FOGEND), bitsOf(250.0f));
    bool rangeFog = screen->getHalCaps().dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_FOGRANGE;
    EXPECT_EQ(renderState(D3DRENDERSTATE_RANGEFOGENABLE), static_cast<DWORD>(rangeFog ? TRUE : FALSE));

    ASSERT_EQ(screen->setFog(0x00FFFFFF, 1.0f, 2.0f, 0), 0);
    EXPECT_EQ(renderState(D3DRENDERSTATE_FOGENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(renderState(D3DRENDERSTATE_FOGCOLOR), 0x00336699u);
    EXPECT_EQ(lightState(D3DLIGHTSTATE_FOGSTART), bitsOf(10.0f));
    EXPECT_EQ(lightState(D3DLIGHTSTATE_FOGEND), bitsOf(250.0f));
}

TEST_F(Screen3DStateTest, DepthTestLeavesNegativeArgumentsAlone)
{
    Screen3DImpl* screen = openScreen3D();
    ASSERT_NE(screen, nullptr);
    struct Case {
        int enable, write;
        DWORD zEnable, zWrite;
    };
    // Each case starts from the previous one's states.
    const Case cases[] = {
        {-1, 0, D3DZB_TRUE, FALSE},
        {0, -1, D3DZB_FALSE, FALSE},
        {-1, -1, D3DZB_FALSE, FALSE},
        {1, 1, D3DZB_TRUE, TRUE},
        {7, -3, D3DZB_TRUE, TRUE},
        {0, 5, D3DZB_FALSE, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enable << ", " << c.write);
        EXPECT_EQ(screen->setDepthTest(c.enable, c.write), D3D_OK);
        EXPECT_EQ(renderState(D3DRENDERSTATE_ZENABLE), c.zEnable);
        EXPECT_EQ(renderState(D3DRENDERSTATE_ZWRITEENABLE), c.zWrite);
    }
}

TEST_F(Screen3DStateTest, AmbientLightReachesTheDevice)
{
    Screen3DImpl* screen = openScreen3D();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->setAmbient(0x00204080), D3D_OK);
    EXPECT_EQ(lightState(D3DLIGHTSTATE_AMBIENT), 0x00204080u);
}

TEST_F(Screen3DStateTest, UntexturedQuadFillsItsRectangleInWhite)
{
    Screen3DImpl* screen = openScreen3D();
    ASSERT_NE(screen, nullptr);
    Camera* camera = newCamera();
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->activate(), D3D_OK);
    ASSERT_EQ(screen->clearViewport(camera), D3D_OK);
    ASSERT_EQ(screen->beginScene(), D3D_OK);
    const Rect area{40, 30, 100, 80};
    const float uv0[2] = {0, 0}, uv1[2] = {1, 1};
    screen->drawQuad(nullptr, &area, uv0, uv1);
    ASSERT_EQ(screen->endScene(), D3D_OK);
    auto pixels = backBuffer();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
    const uint16_t white = screenColour(255, 255, 255);
    // Pixel centres on whole coordinates and the top-left rule: the left and top edges are in,
    // the right and bottom edges out.
    EXPECT_EQ(pixelOf(pixels, 40, 30), white);
    EXPECT_EQ(pixelOf(pixels, 99, 79), white);
    EXPECT_EQ(pixelOf(pixels, 70, 55), white);
    EXPECT_EQ(pixelOf(pixels, 100, 55), 0);
    EXPECT_EQ(pixelOf(pixels, 70, 80), 0);
    EXPECT_EQ(pixelOf(pixels, 39, 55), 0);
    EXPECT_EQ(pixelOf(pixels, 70, 29), 0);
    size_t lit = static_cast<size_t>(std::count(pixels.begin(), pixels.end(), white));
    EXPECT_EQ(lit, 60u * 50u);
    camera->release();
}

TEST_F(Screen3DStateTest, TexturedQuadMapsItsCornerTexelsToItsCornerPixels)
{
    Screen3DImpl* screen = openScreen3D();
    ASSERT_NE(screen, nullptr);
    Camera* camera = newCamera();
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->activate(), D3D_OK);
    // 4 x 4 texels, each corner its own colour, over 8 x 8 pixels: every texel covers 2 x 2
    // pixels, so no pixel centre lies on a texel edge.
    Texture* texture = newTexture(4, 4, 0, 0);
    ASSERT_NE(texture, nullptr);
    const uint16_t grey = screenColour(128, 128, 128), red = screenColour(255, 0, 0),
                   green = screenColour(0, 255, 0), blue = screenColour(0, 0, 255),
                   yellow = screenColour(255, 255, 0);
    ASSERT_EQ(texture->lock(1, 0), 0);
    texture->fillRect(0, 0, 3, 3, grey);
    texture->fillRect(0, 0, 0, 0, red);
    texture->fillRect(3, 0, 3, 0, green);
    texture->fillRect(0, 3, 0, 3, blue);
    texture->fillRect(3, 3, 3, 3, yellow);
    texture->unlock();
    ASSERT_EQ(screen->clearViewport(camera), D3D_OK);
    ASSERT_EQ(screen->beginScene(), D3D_OK);
    const Rect area{10, 20, 18, 28};
    const float uv0[2] = {0, 0}, uv1[2] = {1, 1};
    screen->drawQuad(texture, &area, uv0, uv1);
    ASSERT_EQ(screen->endScene(), D3D_OK);
    auto pixels = backBuffer();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
    // The corners are the rectangle's coordinates: pixels 10 to 17 across and 20 to 27 down.
    EXPECT_EQ(pixelOf(pixels, 10, 20), red);
    EXPECT_EQ(pixelOf(pixels, 17, 20), green);
    EXPECT_EQ(pixelOf(pixels, 10, 27), blue);
    EXPECT_EQ(pixelOf(pixels, 17, 27), yellow);
    EXPECT_EQ(pixelOf(pixels, 13, 23), grey);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pixelOf(pixels, 18, 20 + i), 0);
        EXPECT_EQ(pixelOf(pixels, 9, 20 + i), 0);
        EXPECT_EQ(pixelOf(pixels, 10 + i, 28), 0);
        EXPECT_EQ(pixelOf(pixels, 10 + i, 19), 0);
    }
    EXPECT_EQ(static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 0)), pixels.size() - 64);
    texture->release();
    camera->release();
}

TEST_F(Screen3DStateTest, AReleasedTextureIsNoLongerDrawn)
{
    Screen3DImpl* screen = openScreen3D();
    ASSERT_NE(screen, nullptr);
    Camera* camera = newCamera();
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->activate(), D3D_OK);
    Texture* texture = newTexture(4, 4, 0, 0);
    ASSERT_NE(texture, nullptr);
    const uint16_t red = screenColour(255, 0, 0), white = screenColour(255, 255, 255);
    ASSERT_EQ(texture->lock(1, 0), 0);
    texture->fillRect(0, 0, 3, 3, red);
    texture->unlock();
    const Rect area{10, 20, 18, 28};
    const float uv0[2] = {0, 0}, uv1[2] = {1, 1};
    ASSERT_EQ(screen->clearViewport(camera), D3D_OK);
    ASSERT_EQ(screen->beginScene(), D3D_OK);
    screen->drawQuad(texture, &area, uv0, uv1);
    ASSERT_EQ(screen->endScene(), D3D_OK);
    ASSERT_EQ(pixelOf(backBuffer(), 13, 23), red);

    // Released while current: the device lets go of it at once (a texture made later at the
    // same address must be set afresh), and an untextured quad is white, not the old red.
    texture->release();
    IDirect3DTexture2* staged = nullptr;
    ASSERT_EQ(device()->GetTexture(0, &staged), D3D_OK);
    EXPECT_EQ(staged, nullptr);
    if (staged)
        staged->Release();
    EXPECT_EQ(screen->getCurrentTexture(), nullptr);
    ASSERT_EQ(screen->clearViewport(camera), D3D_OK);
    ASSERT_EQ(screen->beginScene(), D3D_OK);
    screen->drawQuad(nullptr, &area, uv0, uv1);
    ASSERT_EQ(screen->endScene(), D3D_OK);
    EXPECT_EQ(pixelOf(backBuffer(), 13, 23), white);
    camera->release();
}
