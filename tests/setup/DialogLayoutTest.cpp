// Dialog units to pixels: one conversion for every control, rounding to the nearest pixel,
// touching controls stay touching, and everything stays inside its dialog.
#include <gtest/gtest.h>

#include "DialogResources.h"

using namespace quaverosetup;

TEST(DialogLayout, TahomaEightUnitsToPixels)
{
    struct Case {
        DialogRect units;
        DialogRect pixels;
    };
    // Horizontal units are 6/4 pixel, vertical ones 13/8.
    const Case cases[] = {
        {{130, 16, 50, 14}, {195, 26, 75, 23}},
        {{7, 7, 87, 8}, {11, 11, 130, 13}},
        {{0, 0, 187, 239}, {0, 0, 281, 388}},
    };
    for (const Case& c : cases) {
        DialogRect got = toPixels(c.units);
        EXPECT_EQ(got.x, c.pixels.x);
        EXPECT_EQ(got.y, c.pixels.y);
        EXPECT_EQ(got.width, c.pixels.width);
        EXPECT_EQ(got.height, c.pixels.height);
    }
}

TEST(DialogLayout, ButtonsThatTouchInUnitsTouchInPixels)
{
    // Edges are converted, not sizes, so no rounding opens a gap or an overlap, whatever the
    // base units are.
    for (DialogBaseUnits base : {DialogBaseUnits{6, 13}, DialogBaseUnits{7, 15}, DialogBaseUnits{5, 11}}) {
        DialogRect a = toPixels({0, 10, 10, 7}, base);
        DialogRect b = toPixels({0, 17, 10, 7}, base);
        EXPECT_EQ(a.y + a.height, b.y);
    }
}

TEST(DialogLayout, EveryControlLiesInsideItsDialogAndEveryIdIsFound)
{
    for (const DialogResource* dialog : {&mainDialogResource(), &aboutDialogResource()}) {
        DialogRect whole = toPixels({0, 0, dialog->width, dialog->height});
        for (const ControlResource& control : dialog->controls) {
            DialogRect r = toPixels(control.rect);
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.width, whole.width) << (control.text ? control.text : "");
            EXPECT_LE(r.y + r.height, whole.height) << (control.text ? control.text : "");
            if (control.id != kIdStatic) {
                EXPECT_EQ(findControl(*dialog, control.id), &control);
            }
        }
    }
    for (int id :
        {kIdOk, kIdCancel, kIdApply, kIdModeList, kIdModeField, kIdLatencyField, kIdLatencyList, kIdWindowed})
        EXPECT_NE(findControl(mainDialogResource(), id), nullptr) << id;
    EXPECT_EQ(findControl(mainDialogResource(), kIdStatic), nullptr);
    EXPECT_EQ(findControl(mainDialogResource(), 4711), nullptr);
}

TEST(DialogLayout, CaptionsCarryTheVersion)
{
    EXPECT_EQ(std::string(mainDialogResource().caption).rfind("Quavero Config Tool V1.1 ", 0), 0u);
    EXPECT_STREQ(aboutDialogResource().caption, "About Quavero Config Tool");
}
