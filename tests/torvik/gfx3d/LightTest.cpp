// Lights on the software device: the description each kind writes (read back from Direct3D),
// alpha never reaching it, the range and cone checks, and the lights a camera shows.
#include "Screen3DFixture.h"
#include "gfx3d/LightImpl.h"

#include <cfloat>
#include <cmath>
#include <numbers>

using namespace gfx3dtest;

namespace {

// Creates lights through the public factories, changes them through the Light interface, and reads
// back the description Direct3D itself holds. Creation writes the first description; later setters
// only record values, and update() sends them. The fixture opens a 3D screen before each test, and
// each test releases the lights it made.
class LightTest : public Screen3DFixture {
protected:
    void SetUp() override
    {
        Screen3DFixture::SetUp();
        ASSERT_NE(openScreen3D(), nullptr);
    }

    static D3DLIGHT2 described(Light* light)
    {
        // Direct3D needs dwSize filled in before the call to know which light structure it is
        // given.
        D3DLIGHT2 d{};
        d.dwSize = sizeof d;
        static_cast<LightImpl*>(light)->getD3DLight()->GetLight(&d);
        return d;
    }
};

void expectVector(const D3DVECTOR& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

}  // namespace

TEST_F(LightTest, EachKindDescribesItselfToDirect3D)
{
    // Alpha is deliberately not zero, so finding 0 in the description shows that it was dropped.
    const fColor colour(0.25f, 0.5f, 0.75f, 1.0f);
    Light* point = newPointLight({1, 2, 3}, colour, 40);
    Light* spot = newSpotLight({4, 5, 6}, {0, 0, 2}, colour, 60, 0.2f, 0.6f);
    Light* directional = newDirectionLight({0, -3, 0}, colour);
    Light* sun = newSunLight(7, 8, 9, 0.1f, 0.2f, 0.3f);
    for (Light* light : {point, spot, directional, sun}) {
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->getLastError(), D3D_OK);
        EXPECT_STREQ(light->getTypeName(), "Light");
        D3DLIGHT2 d = described(light);
        // The fields of D3DLIGHT2 add up to 80 bytes: 4 + 4 + 16 for size, type and colour, 24 for
        // the two vectors, and 32 for the eight remaining values.
        EXPECT_EQ(d.dwSize, 80u);
        // Alpha never reaches Direct3D, whatever the colour held.
        EXPECT_EQ(d.dcvColor.a, 0.0f);
        EXPECT_EQ(d.dvFalloff, 0.0f);
        EXPECT_EQ(d.dvAttenuation0, 0.0f);
        EXPECT_EQ(d.dvAttenuation1, 1.0f);
        EXPECT_EQ(d.dvAttenuation2, 0.0f);
        EXPECT_EQ(d.dwFlags, D3DLIGHT_ACTIVE);
    }
    EXPECT_EQ(countLogged(" Info: Created Light."), 4);
    D3DLIGHT2 p = described(point);
    EXPECT_EQ(p.dltType, D3DLIGHT_POINT);
    EXPECT_EQ(p.dcvColor.g, 0.5f);
    expectVector(p.dvPosition, 1, 2, 3);
    // The caller gave no direction for this light; the description still carries a fixed one, as
    // the sun's does below.
    expectVector(p.dvDirection, -1, 0, 0);
    EXPECT_EQ(p.dvRange, 40.0f);
    EXPECT_FLOAT_EQ(p.dvTheta, 0.01f);

    D3DLIGHT2 s = described(spot);
    EXPECT_EQ(s.dltType, D3DLIGHT_SPOT);
    expectVector(s.dvPosition, 4, 5, 6);
    // The direction passed in was (0, 0, 2), so it is scaled to unit length. The directional
    // light's (0, -3, 0) likewise becomes (0, -1, 0).
    expectVector(s.dvDirection, 0, 0, 1);
    EXPECT_EQ(s.dvRange, 60.0f);
    EXPECT_FLOAT_EQ(s.dvTheta, 0.2f);
    EXPECT_FLOAT_EQ(s.dvPhi, 0.6f);

    D3DLIGHT2 d = described(directional);
    EXPECT_EQ(d.dltType, D3DLIGHT_DIRECTIONAL);
    expectVector(d.dvDirection, 0, -1, 0);
    EXPECT_EQ(d.dvRange, 0.0f);

    // A sun shines from where its vector points: Direct3D takes it from the position.
    D3DLIGHT2 u = described(sun);
    EXPECT_EQ(u.dltType, D3DLIGHT_PARALLELPOINT);
    // Unlike a direction, the sun's vector is kept at its full length.
    expectVector(u.dvPosition, 7, 8, 9);
    expectVector(u.dvDirection, -1, 0, 0);
    EXPECT_FLOAT_EQ(u.dcvColor.b, 0.3f);

    for (Light* light : {point, spot, directional, sun})
        EXPECT_EQ(light->release(), 0);
}

TEST_F(LightTest, ChangesWaitForUpdate)
{
    Light* light = newPointLight({0, 0, 0}, {1, 1, 1, 0.5f}, 10);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->setColor(0.5f, 0.25f, 0.125f), 0);
    EXPECT_EQ(light->setRange(-5.0f), 0);
    // Both setters succeeded, yet Direct3D still has the values from creation until update() runs.
    EXPECT_EQ(described(light).dcvColor.r, 1.0f);
    EXPECT_EQ(described(light).dvRange, 10.0f);
    EXPECT_EQ(light->update(), D3D_OK);
    D3DLIGHT2 d = described(light);
    EXPECT_EQ(d.dcvColor.r, 0.5f);
    EXPECT_EQ(d.dcvColor.b, 0.125f);
    EXPECT_EQ(d.dcvColor.a, 0.0f);
    // A negative range is the largest there is.
    EXPECT_EQ(d.dvRange, std::sqrt(FLT_MAX));
    // The written constant is itself rounded by about 2.6e14, hence the wide tolerance.
    EXPECT_NEAR(d.dvRange, 1.8447e19f, 1e15f);
    light->release();
}

TEST_F(LightTest, RangeAndConeOnlyWhereTheKindHasThem)
{
    Light* point = newPointLight({0, 0, 0}, {1, 1, 1}, 10);
    Light* spot = newSpotLight({0, 0, 0}, {0, 0, 1}, {1, 1, 1}, 10, 0.1f, 0.2f);
    Light* directional = newDirectionLight({0, 0, 1}, {1, 1, 1});
    Light* sun = newSunLight({0, 1, 0}, {1, 1, 1});
    EXPECT_EQ(directional->setRange(5), TORVIK_CANNOT_OFFER);
    // The kind is what decides: a negative range, which a point light accepts, is refused here as
    // well.
    EXPECT_EQ(sun->setRange(-5), TORVIK_CANNOT_OFFER);
    EXPECT_EQ(spot->setRange(7), 0);
    for (Light* other : {point, directional, sun})
        EXPECT_EQ(other->setSpotAngles(0.1f, 0.2f), TORVIK_CANNOT_OFFER);

    const float pi = std::numbers::pi_v<float>;
    struct Case {
        float theta, phi;
        int expected;
    };
    // Both ends are allowed: 0 for both angles, and pi for both. Refused are an outer angle above
    // pi (3.2), an inner angle wider than the outer, a negative angle and a not-a-number one.
    const Case cases[] = {
        {pi, pi, 0},
        {0, 0, 0},
        {0.5f, 3.2f, TORVIK_BAD_SPOT_ANGLES},
        {0.6f, 0.5f, TORVIK_BAD_SPOT_ANGLES},
        {-0.1f, 0.5f, TORVIK_BAD_SPOT_ANGLES},
        {std::nanf(""), 0.5f, TORVIK_BAD_SPOT_ANGLES},
        {0.3f, 0.9f, 0},
    };
    // The checks after the loop expect 0.3 and 0.9 from the final row, so an accepted row added
    // after it would change them.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.theta << ", " << c.phi);
        EXPECT_EQ(spot->setSpotAngles(c.theta, c.phi), c.expected);
    }
    // The refused angles were not kept: the last accepted pair is what update writes.
    spot->update();
    EXPECT_FLOAT_EQ(described(spot).dvTheta, 0.3f);
    EXPECT_FLOAT_EQ(described(spot).dvPhi, 0.9f);
    // The range set earlier was still waiting and goes out with the same update.
    EXPECT_EQ(described(spot).dvRange, 7.0f);
    for (Light* light : {point, spot, directional, sun})
        light->release();
}

TEST_F(LightTest, RefusedLightKeepsTheRefusal)
{
    // Only the next creation fails. The factory still returns an object, which carries the error
    // instead of being null.
    platform::testing::failNext("IDirect3D3::CreateLight", DDERR_OUTOFMEMORY);
    Light* light = newPointLight({0, 0, 0}, {1, 1, 1}, 10);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->getLastError(), DDERR_OUTOFMEMORY);
    // Updating does not clear the failure; it reports the same code again.
    EXPECT_EQ(light->update(), DDERR_OUTOFMEMORY);
    EXPECT_FALSE(logged(" Info: Created Light."));
    Camera* camera = newCamera();
    ASSERT_NE(camera, nullptr);
    // A light that Direct3D never created cannot join a viewport, whichever error is returned.
    EXPECT_NE(camera->addLight(light), D3D_OK);
    camera->release();
    light->release();
}
