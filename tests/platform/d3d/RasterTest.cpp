// What the rasteriser writes: the fill convention, depth, culling, clipping to the viewport,
// shading, and bad input that must draw nothing outside the target and never fail hard.
#include "D3DFixture.h"
#include "platform/testing/D3D.h"

#include <limits>

using RasterTest = D3DFixture;

// Centres in column and row 2 lie exactly on the left and top edges and count as inside; those in
// column and row 6 lie on the right and bottom edges and do not. That leaves 4 × 4 = 16 white
// pixels, with no gap along the diagonal the two triangles share.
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

TEST_F(RasterTest, NearerPixelsWinAndEqualDepthPassesUnlessWritesAreOff)
{
    makeDevice(8, 8);
    clear(0);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Covers the whole target at one depth, so any pixel can stand for the picture. The checks
    // read index 27, row 3 and column 3.
    auto square = [&](float z, D3DCOLOR colour) {
        return drawTL({tl(0, 0, z, colour), tl(8, 0, z, colour), tl(8, 8, z, colour), tl(0, 8, z, colour)},
            {0, 1, 2, 0, 2, 3});
    };
    ASSERT_EQ(square(0.5f, 0xFF0000), D3D_OK);
    ASSERT_EQ(square(0.7f, 0x00FF00), D3D_OK);  // behind: hidden
    EXPECT_EQ(colours()[27], 0xFF0000u);
    ASSERT_EQ(square(0.5f, 0x0000FF), D3D_OK);  // as near: drawn
    EXPECT_EQ(colours()[27], 0x0000FFu);
    // From here on the buffer must keep 0.5. Had the white square stored its 0.2, the one at 0.4
    // would fail the test and the pixel would stay white.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE), D3D_OK);
    ASSERT_EQ(square(0.2f, 0xFFFFFF), D3D_OK);  // nearer, drawn, depth kept
    ASSERT_EQ(square(0.4f, 0xFF00FF), D3D_OK);  // still in front of the kept 0.5
    EXPECT_EQ(colours()[27], 0xFF00FFu);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE), D3D_OK);
    ASSERT_EQ(square(0.9f, 0x00FFFF), D3D_OK);  // no test at all
    EXPECT_EQ(colours()[27], 0x00FFFFu);
    ASSERT_EQ(device->EndScene(), D3D_OK);
}

// Draws the same square in both windings under each cull mode. Index 36 is row 4, column 4, inside
// the square whichever way its triangles turn.
TEST_F(RasterTest, CullingRemovesTheChosenWindingOnTheScreen)
{
    makeDevice(8, 8, false);
    const std::vector<D3DTLVERTEX> quad = {tl(0, 0), tl(8, 0), tl(8, 8), tl(0, 8)};
    // The second list swaps the last two corners of each triangle, which reverses the winding but
    // keeps the area. With y running down, (0, 0), (8, 0), (8, 8) goes right and then down:
    // clockwise as seen.
    const std::vector<WORD> clockwise = {0, 1, 2, 0, 2, 3}, counterClockwise = {0, 2, 1, 0, 3, 2};
    struct Case {
        D3DCULL mode;
        bool clockwiseDrawn, counterClockwiseDrawn;
    };
    for (Case c :
        {Case{D3DCULL_CCW, true, false}, Case{D3DCULL_CW, false, true}, Case{D3DCULL_NONE, true, true}}) {
        ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, c.mode), D3D_OK);
        for (bool cw : {true, false}) {
            // Clears before every draw; otherwise a square drawn in an earlier round would look
            // like one that was not culled.
            clear(0);
            ASSERT_EQ(device->BeginScene(), D3D_OK);
            ASSERT_EQ(drawTL(quad, cw ? clockwise : counterClockwise), D3D_OK);
            ASSERT_EQ(device->EndScene(), D3D_OK);
            EXPECT_EQ(colours()[36] != 0, cw ? c.clockwiseDrawn : c.counterClockwiseDrawn)
                << c.mode << " " << cw;
        }
    }
}

TEST_F(RasterTest, FlatShadingTakesTheFirstVertexAndGouraudBlends)
{
    makeDevice(16, 4, false);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    const std::vector<D3DTLVERTEX> quad = {tl(0, 0, 0.5f, 0xFF0000), tl(16, 0, 0.5f, 0x0000FF),
        tl(16, 4, 0.5f, 0x0000FF), tl(0, 4, 0.5f, 0xFF0000)};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(drawTL(quad, {0, 1, 2, 0, 2, 3}), D3D_OK);
    // The picture is read before the flat draw covers it. No clear is needed, since the quad fills
    // all 16 × 4 pixels.
    std::vector<uint32_t> gouraud = colours();
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT), D3D_OK);
    // The same two triangles, with their corners rotated but not reversed. The upper right one now
    // starts at vertex 1, blue, and the lower left one at vertex 3, red. In the first order both
    // start at vertex 0 and flat shading would paint everything red.
    ASSERT_EQ(drawTL(quad, {1, 2, 0, 3, 0, 2}), D3D_OK);
    std::vector<uint32_t> flat = colours();
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Gouraud: red fading to blue along the row; flat: each triangle in its first vertex's colour.
    EXPECT_GT(gouraud[16 + 1] >> 16, gouraud[16 + 14] >> 16);
    // Red falls from about 239 in column 1 to about 32 in column 14, and blue does the opposite.
    // Comparing only the order leaves the rounding free.
    EXPECT_LT(gouraud[16 + 1] & 0xFF, gouraud[16 + 14] & 0xFF);
    // The diagonal runs along y = x / 4. Row 1, column 14 lies above it, in the blue triangle; row
    // 3, column 1 lies below it, in the red one.
    EXPECT_EQ(flat[16 + 14], 0x0000FFu);
    EXPECT_EQ(flat[3 * 16 + 1], 0xFF0000u);
}

// The triangle contains the whole 16 × 16 target, so the viewport alone decides what is drawn:
// columns and rows 4 to 11. The huge coordinates also require the edge arithmetic to hold far
// outside the target.
TEST_F(RasterTest, NothingIsDrawnOutsideTheViewport)
{
    makeDevice(16, 16, false);
    clear(0);
    setViewport(4, 4, 8, 8);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Screen triangles far beyond the target on every side.
    ASSERT_EQ(drawTL({tl(-5000, -4000), tl(9000, -3000), tl(100, 7000)}, {0, 1, 2}), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    std::vector<uint32_t> p = colours();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(p[y * 16 + x] != 0, x >= 4 && x < 12 && y >= 4 && y < 12) << x << "," << y;
}

// Each draw must report success and leave the target black. The target is cleared once, before the
// first draw, and checked after the last, so a stray white pixel from any of the screen triangles
// shows in the final loop.
TEST_F(RasterTest, BadGeometryDrawsNothingAndFailsNothing)
{
    makeDevice(16, 16);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    clear(0);
    EXPECT_EQ(drawTL({tl(nan, 0), tl(8, 0), tl(8, 8)}, {0, 1, 2}), D3D_OK);
    EXPECT_EQ(drawTL({tl(0, 0), tl(inf, 0), tl(8, -inf)}, {0, 1, 2}), D3D_OK);
    EXPECT_EQ(drawTL({tl(0, 0), tl(8, 8), tl(16, 16)}, {0, 1, 2}), D3D_OK);  // degenerate
    // Five indices make one whole triangle and leave two over. The whole one names vertex 7 of 3,
    // so it must be dropped without reading that vertex, and the remainder must be ignored.
    EXPECT_EQ(drawTL({tl(0, 0), tl(16, 0), tl(16, 16)}, {0, 1, 7, 0, 1}), D3D_OK);  // index past the end
    EXPECT_EQ(drawTL({tl(0, 0, 0.5f, 0xFFFFFFFF, 0, 0, 0.0f), tl(16, 0), tl(16, 16)}, {0, 1, 2}), D3D_OK);
    // Untransformed: behind the eye, on the eye, NaN.
    D3DMATRIX identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With this matrix w = z and depth = z − 1 before the division, so the near plane is at z = 1.
    // The vertices at z = −3 get w = −3; dividing by that without clipping would turn x = 1 into 2
    // / −3 and put a mirrored triangle on the screen.
    D3DMATRIX projection{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0};
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity), D3D_OK);
    D3DVERTEX behind[3] = {};
    behind[0].z = behind[1].z = behind[2].z = -3;
    behind[1].x = 1;
    behind[2].y = 1;
    WORD three[3] = {0, 1, 2};
    EXPECT_EQ(
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, behind, 3, three, 3, 0), D3D_OK);
    // All three keep w = 0 or infinity: z stays 0 in the first and last, and is infinite in the
    // second. Clipping therefore meets NaN, infinity and a very large number in one triangle.
    D3DVERTEX odd[3] = {};
    odd[0].x = nan;
    odd[1].z = inf;
    odd[2].y = 1e30f;
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, odd, 3, three, 3, 0), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    for (uint32_t c : colours())
        EXPECT_EQ(c, 0u);
}

// Both triangles of the floor have corners behind the eye, so testing whole triangles would lose
// them. Clipping must cut their edges at z = 1 instead: the side from z = −5 to z = 20 is cut at 6
// / 25 of its length.
TEST_F(RasterTest, TrianglesCrossingTheNearPlaneAreClippedNotDropped)
{
    makeDevice(32, 24, false);
    clear(0);
    D3DMATRIX identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float q = 100.0f / 99.0f;
    // Near plane 1, far plane 100: depth is q × (z − 1) and w is z, which gives 0 at z = 1 and 1
    // at z = 100.
    D3DMATRIX projection{2, 0, 0, 0, 0, 8.0f / 3.0f, 0, 0, 0, 0, q, 1, 0, 0, -q, 0};
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    // White ambient light on a material with ambient 1 makes the floor exactly white with no light
    // in the viewport, so the checks below can ask for 0xFFFFFF.
    ASSERT_EQ(device->SetLightState(D3DLIGHTSTATE_AMBIENT, 0xFFFFFF), D3D_OK);
    IDirect3DMaterial3* material = nullptr;
    ASSERT_EQ(d3d->CreateMaterial(&material, nullptr), D3D_OK);
    D3DMATERIAL m{};
    m.dwSize = sizeof m;
    m.ambient = {{1}, {1}, {1}, {1}};
    ASSERT_EQ(material->SetMaterial(&m), D3D_OK);
    D3DMATERIALHANDLE handle = 0;
    ASSERT_EQ(material->GetHandle(device, &handle), D3D_OK);
    ASSERT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle), D3D_OK);
    // A floor from behind the eye to far ahead: what lies beyond the near plane is drawn.
    D3DVERTEX floor[4] = {};
    floor[0].x = -4, floor[0].y = -1, floor[0].z = -5;
    floor[1].x = 4, floor[1].y = -1, floor[1].z = -5;
    floor[2].x = 4, floor[2].y = -1, floor[2].z = 20;
    floor[3].x = -4, floor[3].y = -1, floor[3].z = 20;
    WORD quad[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, floor, 4, quad, 6, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    material->Release();
    std::vector<uint32_t> p = colours();
    // The floor is 1 below the eye, so its height on the screen is −8 / (3z). The far edge at z =
    // 20 comes to about −0.13, between rows 13 and 14 of 24. The bottom row therefore shows floor
    // and the top row background.
    EXPECT_EQ(p[23 * 32 + 16], 0xFFFFFFu);  // bottom row: the floor just beyond the near plane
    EXPECT_EQ(p[0 * 32 + 16], 0u);  // top row: sky
}

// Draws 200 overlapping triangles of varying depth, some reaching past the target's edges, with 1,
// 3 and 8 threads. The pictures must be equal bit for bit, so neither the division of the work nor
// the order in which threads finish may show.
TEST_F(RasterTest, EveryThreadCountDrawsTheSamePicture)
{
    makeDevice(64, 48);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    std::vector<D3DTLVERTEX> vertices;
    std::vector<WORD> indices;
    for (int i = 0; i < 200; ++i) {
        float x = static_cast<float>((i * 37) % 64), y = static_cast<float>((i * 53) % 48);
        // The multiplication wraps in 32 bits and the shift keeps its upper 24, giving scattered
        // but repeatable colours: i = 1 gives 0xFF9E3779. The same input on every run is what
        // makes the pictures comparable.
        D3DCOLOR c = 0xFF000000u | (static_cast<uint32_t>(i) * 2654435761u >> 8);
        vertices.insert(vertices.end(),
            {tl(x, y, (i % 7) / 7.0f, c), tl(x + 30, y + 5, 0.3f, c), tl(x - 10, y + 25, 0.9f, c)});
        indices.insert(indices.end(),
            {static_cast<WORD>(3 * i), static_cast<WORD>(3 * i + 1), static_cast<WORD>(3 * i + 2)});
    }
    std::vector<std::vector<uint32_t>> pictures;
    for (int threads : {1, 3, 8}) {
        platform::testing::setRenderThreads(threads);
        clear(0);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(drawTL(vertices, indices), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        pictures.push_back(colours());
    }
    // The count is global to the renderer, so it is set back to 0 instead of leaving 8 for the
    // tests that follow.
    platform::testing::setRenderThreads(0);
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[0], pictures[2]);
}
