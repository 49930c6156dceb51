// What the rasteriser writes: the fill convention, depth, culling, clipping to the viewport,
// shading, and bad input that must draw nothing outside the target and never fail hard.
#include "D3DFixture.h"

using RasterTest = D3DFixture;

TEST_F(RasterTest, AdjacentTrianglesCoverEachPixelOnceByTheTopLeftRule)
{
    makeDevice(8, 8, false);
    clear(0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    // A 4 × 4 square from (2, 2) to (6, 6) in two triangles: pixel centres sit on whole numbers,
    // so the square covers columns and rows 2 to 5.
    ASSERT_EQ(drawTL({tl(2, 2), tl(6, 2), tl(6, 6), tl(2, 6)}, {0, 1, 2, 0, 2, 3}), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    std::vector<uint32_t> p = colours();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(p[y * 8 + x], (x >= 2 && x < 6 && y >= 2 && y < 6) ? 0xFFFFFFu : 0u) << x << "," << y;
}
