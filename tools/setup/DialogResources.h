// The dialogs' resources as data: captions, strings, and every control with its id, kind,
// place in dialog units and text. The widgets are built from these tables (ConfigDialog,
// AboutDialog), and the GUI test finds the controls through them.
#pragma once

#include <span>

#include "DialogUnits.h"

namespace quaverosetup {

// Control ids, as the dialog resources number them.
enum ControlId {
    kIdStatic = -1,
    kIdOk = 1,
    kIdCancel = 2,
    kIdApply = 1000,
    kIdModeList = 1002,
    kIdModeField = 1003,
    kIdLatencyField = 1004,
    kIdLatencyList = 1007,
    kIdWindowed = 1008,
};

enum class ControlKind {
    DefaultButton,  // the button Enter presses
    Button,
    Label,  // static text, wrapped inside its rectangle
    Panel,  // sunken multi-line static text
    Icon,  // the program icon at its natural size
    ListBox,  // single selection, notifies, vertical scroll bar, unsorted
    ReadOnlyField,
    CheckBox,  // automatic, multi-line
};

struct ControlResource {
    int id;
    ControlKind kind;
    DialogRect rect;  // dialog units
    const char* text;
};

struct DialogResource {
    const char* caption;
    int width;  // dialog units
    int height;  // dialog units
    std::span<const ControlResource> controls;
};

// The main dialog and the about dialog.
const DialogResource& mainDialogResource();
const DialogResource& aboutDialogResource();

// The control with this id (not kIdStatic) in a dialog, or null.
const ControlResource* findControl(const DialogResource& dialog, int id);

// The menu entry that opens the about dialog.
inline constexpr const char* kAboutMenuText = "&About QuaveroSetup...";

// The program's name, used as the windows' class so desktops group and label them.
inline constexpr const char* kProgramName = "QuaveroSetup";

}  // namespace quaverosetup
