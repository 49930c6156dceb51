// The resource tables of the main and about dialogs.
#include "DialogResources.h"

namespace quaverosetup {

namespace {

// Holds both dialogs as constant tables and looks controls up in them by id. The dialog classes
// walk a table from top to bottom and make one widget per entry, so the order here is also the
// order of the window's children, and ConfigDialog::control depends on that. Rectangles are x, y,
// width and height in dialog units, converted only when the widgets are built. The id decides
// which callback a control gets, while the kind decides its widget class, so the two must be
// changed together.
constexpr ControlResource kMainControls[] = {
    {kIdOk, ControlKind::DefaultButton, {130, 16, 50, 14}, "&Ok"},
    {kIdCancel, ControlKind::Button, {130, 33, 50, 14}, "Cancel"},
    {kIdApply, ControlKind::Button, {130, 51, 50, 14}, "Apply"},
    {kIdStatic, ControlKind::Label, {7, 7, 87, 8}, "Select Video Configuration:"},
    {kIdModeList, ControlKind::ListBox, {7, 16, 118, 50}, nullptr},
    {kIdStatic, ControlKind::Label, {7, 69, 173, 8}, "Current selected display mode:"},
    {kIdModeField, ControlKind::ReadOnlyField, {7, 79, 173, 12}, nullptr},
    {kIdStatic, ControlKind::Label, {7, 93, 173, 42},
        "Quavero only supports 16-Bit DirectX Video resolutions. Only these modes supported by your gfx "
        "card are showed here. The correct interface resolution is 800x600, so select the one closest to "
        "that."},
    {kIdStatic, ControlKind::Label, {7, 138, 173, 8}, "Select Soundcard latency time:"},
    {kIdLatencyList, ControlKind::ListBox, {7, 149, 57, 57}, nullptr},
    {kIdStatic, ControlKind::Label, {70, 146, 110, 40},
        "Lower latency time will improve playback response time, but will take more CPU power and could "
        "produce 'clicks'. Anyway, you can change this value on the program."},
    {kIdLatencyField, ControlKind::ReadOnlyField, {69, 187, 101, 12}, nullptr},
    {kIdWindowed, ControlKind::CheckBox, {7, 210, 173, 17},
        "Run in a Windows Frame \n [compatibility mode, but much slower!]"},
    {kIdStatic, ControlKind::Label, {7, 228, 173, 8}, "Settings go to qvr.cfg in the current folder."},
};

// The OK button reuses kIdOk from the main dialog; ids need to be unique only within one table,
// because each search covers a single dialog.
constexpr ControlResource kAboutControls[] = {
    {kIdStatic, ControlKind::Icon, {13, 13, 21, 20}, nullptr},
    {kIdStatic, ControlKind::Label, {40, 10, 200, 8}, "Quavero Config Tool Version 1.11"},
    {kIdStatic, ControlKind::Label, {39, 26, 200, 8}, "Display and sound settings for the Quavero tracker."},
    {kIdStatic, ControlKind::Panel, {7, 40, 273, 69},
        "Written for Linux with FLTK for the dialogs and SDL2 for the list of display modes.\n"
        "Thanks to everybody who made music with Quavero and told us what it needed.\n"
        "Newer versions come with the Torvik kit: see the README at the top of its source tree."},
    {kIdOk, ControlKind::DefaultButton, {248, 7, 32, 14}, "OK"},
};

// The size is in dialog units too: 187 x 239 becomes 281 x 388 pixels with the default base units.
constexpr DialogResource kMainDialog{"Quavero Config Tool V1.1 by the Torvik team", 187, 239, kMainControls};
constexpr DialogResource kAboutDialog{"About Quavero Config Tool", 287, 116, kAboutControls};

}  // namespace

const DialogResource& mainDialogResource() { return kMainDialog; }

const DialogResource& aboutDialogResource() { return kAboutDialog; }

const ControlResource* findControl(const DialogResource& dialog, int id)
{
    // Many entries share kIdStatic, so it cannot name a single control.
    if (id == kIdStatic)
        return nullptr;
    // The result points into the table itself, not to a copy, which lets a caller subtract the
    // table's start to get the index.
    for (const ControlResource& control : dialog.controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

}  // namespace quaverosetup
