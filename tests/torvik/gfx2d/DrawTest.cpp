// Drawing on the locked surface: spans, lines with their clipping and Bresenham steps,
// rectangle outlines and filled rectangles, checked pixel by pixel.
#include "KernelLevels.h"
#include "Surfaces.h"

#include "gfx2d/LineClip.h"

#include <set>
#include <utility>

namespace {

using Draw = testsupport::AtEachKernelLevel<Surfaces>;
using Points = std::set<std::pair<int, int>>;

constexpr uint16_t kInk = 0xABCD;
constexpr uint16_t kPaper = 0x1111;

// The positions holding kInk.
Points inked(const std::vector<uint16_t>& p, int w)
{
    Points out;
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i] == kInk)
            out.insert({int(i % size_t(w)), int(i / size_t(w))});
    return out;
}

Points span(int y, int x1, int x2)
{
    Points out;
    for (int x = x1; x <= x2; ++x)
        out.insert({x, y});
    return out;
}

class Canvas : public Draw {
protected:
    // A w x h bitmap filled with paper, locked (with or without a row table).
    Bitmap* canvas(int w, int h, int rowTable = 1)
    {
        Bitmap* b = make(w, h);
        paint(b, [](int, int) { return kPaper; });
        EXPECT_EQ(b->lock(rowTable, 0), 0);
        return b;
    }
    Points ink(Bitmap* b) { return inked(pixels(b), b->getWidth()); }
};

TEST_P(Canvas, HorizontalSpans)
{
    struct Case {
        int y, x1, x2;
        int result;
        Points expected;
    } cases[] = {
        {5, 10, 2, 0, span(5, 2, 10)},  // either order
        {7, 3, 3, 0, span(7, 3, 3)},  // one pixel
        {1, 4, 6, 0, span(1, 4, 6)},  // one pair and one single pixel
        {0, 0, 99, 0, span(0, 0, 99)},  // whole row
        {50, -20, 200, 0, span(50, 0, 99)},  // cut at both ends
        {100, 0, 10, TORVIK_OUTSIDE_CLIP, {}},  // y below the clip
        {-1, 0, 10, TORVIK_OUTSIDE_CLIP, {}},
        {3, 100, 150, 0, {}},  // beyond the right edge
        {3, -9, -1, 0, {}},
    };
    for (const Case& c : cases) {
        Bitmap* b = canvas(100, 100);
        EXPECT_EQ(b->hLine(c.y, c.x1, c.x2, kInk), c.result) << c.y << " " << c.x1 << " " << c.x2;
        EXPECT_EQ(ink(b), c.expected) << c.y << " " << c.x1 << " " << c.x2;
    }
}

TEST_P(Canvas, SpansOfEveryLengthAndAlignment)
{
    // The wide stores must write exactly the span, whatever its start and length.
    Bitmap* b = canvas(300, 1, 0);
    for (int start = 0; start < 40; ++start)
        for (int length = 1; length < 260; length += 7) {
            b->fillRect(0, 0, 299, 0, kPaper);
            ASSERT_EQ(b->hLine(0, start, start + length - 1, kInk), 0);
            ASSERT_EQ(ink(b), span(0, start, std::min(start + length - 1, 299))) << start << "+" << length;
        }
    // A colour whose two bytes agree takes another path.
    b->fillRect(0, 0, 299, 0, kPaper);
    b->hLine(0, 3, 250, 0x4242);
    std::vector<uint16_t> p = pixels(b);
    EXPECT_EQ(p[2], kPaper);
    EXPECT_EQ(p[3], 0x4242);
    EXPECT_EQ(p[250], 0x4242);
    EXPECT_EQ(p[251], kPaper);
}

TEST_P(Canvas, VerticalSpans)
{
    Bitmap* b = canvas(20, 30);
    EXPECT_EQ(b->vLine(4, 25, 3, kInk), 0);
    Points expected;
    for (int y = 3; y <= 25; ++y)
        expected.insert({4, y});
    EXPECT_EQ(ink(b), expected);
    EXPECT_EQ(b->vLine(20, 0, 5, kInk), TORVIK_OUTSIDE_CLIP);
    EXPECT_EQ(b->vLine(-1, 0, 5, kInk), TORVIK_OUTSIDE_CLIP);
    EXPECT_EQ(b->vLine(0, -50, 500, kInk), 0);
    EXPECT_EQ(ink(b).size(), expected.size() + 30);
}

TEST_P(Canvas, SpansRespectTheClipAndTheLock)
{
    Bitmap* b = canvas(50, 50);
    Rect clip{10, 10, 19, 19};
    b->setClipRect(&clip);
    EXPECT_EQ(b->hLine(9, 0, 49, kInk), TORVIK_OUTSIDE_CLIP);
    EXPECT_EQ(b->hLine(15, 0, 49, kInk), 0);
    EXPECT_EQ(b->vLine(12, 0, 49, kInk), 0);
    Points expected = span(15, 10, 19);
    for (int y = 10; y <= 19; ++y)
        expected.insert({12, y});
    EXPECT_EQ(ink(b), expected);

    Rect empty{5, 5, 4, 9};
    b->setClipRect(&empty);
    EXPECT_EQ(b->hLine(6, 0, 49, kInk), TORVIK_CLIPPED_AWAY);
    EXPECT_EQ(b->vLine(6, 0, 49, kInk), TORVIK_CLIPPED_AWAY);

    ASSERT_EQ(b->unlock(), 0);
    b->setClipRect(&TORVIK_WHOLE_SURFACE);
    EXPECT_EQ(b->hLine(0, 0, 5, kInk), TORVIK_NOT_LOCKED);
    EXPECT_EQ(b->vLine(0, 0, 5, kInk), TORVIK_NOT_LOCKED);
    EXPECT_EQ(b->rectangle(0, 0, 5, 5, kInk), TORVIK_NOT_LOCKED);
    EXPECT_EQ(b->fillRect(0, 0, 5, 5, kInk), TORVIK_NOT_LOCKED);
    EXPECT_EQ(ink(b), expected);
}

// A clip rectangle reaching outside the surface is stored, but drawing stays on the surface.
TEST_P(Canvas, ClipReachingOutsideTheSurfaceIsCutToIt)
{
    Bitmap* b = canvas(16, 12);
    Rect wide{-100, -100, 1000, 1000};
    b->setClipRect(&wide);
    EXPECT_EQ(b->hLine(500, 0, 15, kInk), 0);  // inside the clip, outside the surface
    EXPECT_EQ(b->vLine(-50, 0, 11, kInk), 0);
    EXPECT_EQ(b->line(-300, -200, 600, 400, kInk), 0);
    EXPECT_EQ(b->fillRect(-500, 10, 500, 900, kInk), 0);
    EXPECT_EQ(b->rectangle(-5, -5, 40, 40, kInk), 0);
    Points p = ink(b);
    EXPECT_FALSE(p.empty());
    for (auto [x, y] : p) {
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 16);
        EXPECT_GE(y, 0);
        EXPECT_LT(y, 12);
    }
    EXPECT_EQ(b->getClipRectPtr()->right, 1000);
}

TEST_P(Canvas, LinesFollowBresenham)
{
    struct Case {
        int x1, y1, x2, y2;
        Points expected;
    } cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        // Steep: the minor step is taken only when e > 0, so a tie does not step.
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {2, 0, 0, 4, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {0, 4}}},
        {0, 0, 1, 5, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}}},
        {5, 5, 1, 7, {{5, 5}, {4, 5}, {3, 6}, {2, 6}, {1, 7}}},
    };
    for (const Case& c : cases) {
        Bitmap* b = canvas(10, 10);
        EXPECT_EQ(b->line(c.x1, c.y1, c.x2, c.y2, kInk), 0);
        EXPECT_EQ(ink(b), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST_P(Canvas, HorizontalAndVerticalLinesAreSpans)
{
    Bitmap* b = canvas(10, 10);
    EXPECT_EQ(b->line(8, 3, 1, 3, kInk), 0);
    EXPECT_EQ(b->line(2, 9, 2, 5, kInk), 0);
    Points expected = span(3, 1, 8);
    for (int y = 5; y <= 9; ++y)
        expected.insert({2, y});
    EXPECT_EQ(ink(b), expected);
    EXPECT_EQ(b->line(0, 10, 9, 10, kInk), TORVIK_OUTSIDE_CLIP);
    ASSERT_EQ(b->unlock(), 0);
    // Spans check the lock themselves; a slanted line refuses first.
    EXPECT_EQ(b->line(0, 0, 5, 0, kInk), TORVIK_NOT_LOCKED);
    EXPECT_EQ(b->line(0, 0, 5, 3, kInk), TORVIK_NOT_LOCKED);
}

TEST_P(Canvas, LineClipping)
{
    Bitmap* b = canvas(100, 100);
    Rect clip{10, 10, 89, 89};
    b->setClipRect(&clip);
    // Both ends beyond the same side: nothing.
    EXPECT_EQ(b->line(0, 0, 5, 50, kInk), 0);
    EXPECT_EQ(b->line(95, 20, 99, 80, kInk), 0);
    EXPECT_EQ(b->line(20, 0, 80, 9, kInk), 0);
    EXPECT_EQ(b->line(20, 95, 80, 91, kInk), 0);
    EXPECT_TRUE(ink(b).empty());
    // Missing the rectangle past a corner leaves a short mark on its border.
    EXPECT_EQ(b->line(0, 15, 15, 0, kInk), 0);
    Points corner = ink(b);
    EXPECT_FALSE(corner.empty());
    for (auto [x, y] : corner)
        EXPECT_TRUE(x == 10 || y == 10) << x << "," << y;
    EXPECT_LE(corner.size(), 2u);
}

TEST(LineClip, EndPointsByLengthFractions)
{
    const Rect clip{0, 0, 99, 99};
    struct Case {
        int in[4];
        bool accepted;
        int out[4];
    } cases[] = {
        {{10, 10, 20, 30}, true, {10, 10, 20, 30}},
        {{-50, 50, 150, 50}, true, {0, 50, 99, 50}},
        // start = 50/200 of the way: (−50 + 50, 0 + 25); end = 51/200 from the far end.
        {{-50, 0, 150, 100}, true, {0, 25, 99, 74}},
        {{150, 100, -50, 0}, true, {99, 75, 0, 25}},
        {{50, -100, 50, 300}, true, {50, 0, 50, 99}},
        {{-10, -10, -1, 200}, false, {}},
        {{200, 0, 100, 50}, false, {}},
        {{0, 150, 99, 100}, false, {}},
        // Past the corner: kept, clamped onto the border.
        {{-20, 10, 10, -20}, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        int x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
        EXPECT_EQ(clipLine(x1, y1, x2, y2, clip), c.accepted) << c.in[0] << "," << c.in[1];
        if (c.accepted) {
            EXPECT_EQ(x1, c.out[0]);
            EXPECT_EQ(y1, c.out[1]);
            EXPECT_EQ(x2, c.out[2]);
            EXPECT_EQ(y2, c.out[3]);
        }
    }
}

TEST_P(Canvas, RandomLinesStayInsideTheClip)
{
    Bitmap* b = canvas(64, 48, 0);
    Rect clip{5, 7, 50, 40};
    b->setClipRect(&clip);
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % 400) - 200;
    };
    for (int i = 0; i < 2000; ++i) {
        int x1 = next(), y1 = next(), x2 = next(), y2 = i % 10 ? next() : y1;
        int result = b->line(x1, y1, x2, y2, kInk);
        // Horizontal lines go to hLine, which answers -1109 for a row outside the clip.
        ASSERT_TRUE(result == 0 || (result == TORVIK_OUTSIDE_CLIP && (y1 == y2 || x1 == x2))) << result;
    }
    for (auto [x, y] : ink(b)) {
        ASSERT_GE(x, 5);
        ASSERT_LE(x, 50);
        ASSERT_GE(y, 7);
        ASSERT_LE(y, 40);
    }
}

TEST_P(Canvas, RectangleOutline)
{
    Bitmap* b = canvas(12, 12);
    EXPECT_EQ(b->rectangle(8, 9, 2, 3, kInk), 0);
    Points expected = span(3, 2, 8);
    expected.merge(span(9, 2, 8));
    for (int y = 3; y <= 9; ++y) {
        expected.insert({2, y});
        expected.insert({8, y});
    }
    EXPECT_EQ(ink(b), expected);
    // Partly outside the clip: the sides inside are still drawn, and the result is 0.
    Bitmap* c = canvas(12, 12);
    EXPECT_EQ(c->rectangle(5, 5, 20, 20, kInk), 0);
    Points part = span(5, 5, 11);
    for (int y = 5; y <= 11; ++y)
        part.insert({5, y});
    EXPECT_EQ(ink(c), part);
}

TEST_P(Canvas, FilledRectangles)
{
    struct Case {
        int x1, y1, x2, y2;
        Rect clip;
        Points expected;
    } cases[] = {
        {1, 1, 3, 2, {0, 0, 9, 9}, span(1, 1, 3)},
        {3, 2, 1, 1, {0, 0, 9, 9}, span(1, 1, 3)},
        {-5, -5, 20, 20, {2, 3, 4, 5}, span(3, 2, 4)},
        {0, 0, 9, 9, {0, 0, -1, 9}, {}},
    };
    cases[0].expected.merge(span(2, 1, 3));
    cases[1].expected.merge(span(2, 1, 3));
    cases[2].expected.merge(span(4, 2, 4));
    cases[2].expected.merge(span(5, 2, 4));
    for (Case& c : cases) {
        Bitmap* b = canvas(10, 10);
        b->setClipRect(&c.clip);
        EXPECT_EQ(b->fillRect(c.x1, c.y1, c.x2, c.y2, kInk), 0);
        EXPECT_EQ(ink(b), c.expected) << c.x1 << "," << c.y1;
    }
}

TEST_P(Canvas, FillOfWholeRowsRespectsThePitch)
{
    // Surface rows are padded: a fill of full rows must not spill into the padding's
    // neighbours or skip rows.
    for (int rowTable : {0, 1}) {
        Bitmap* b = canvas(37, 20, rowTable);
        EXPECT_EQ(b->fillRect(0, 4, 36, 15, kInk), 0);
        Points expected;
        for (int y = 4; y <= 15; ++y)
            expected.merge(span(y, 0, 36));
        EXPECT_EQ(ink(b), expected);
        EXPECT_EQ(b->fillRect(0, 0, 36, 19, kInk), 0);
        EXPECT_EQ(ink(b).size(), 37u * 20u);
    }
}

TORVIK_AT_EACH_KERNEL_LEVEL(Canvas);

}  // namespace
