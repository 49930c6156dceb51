// Builds FLTK widgets from the dialog resource tables: one widget per control, placed by the
// one dialog-unit conversion and labelled in the 8-point UI font.
#pragma once

#include "DialogResources.h"

class Fl_Widget;

namespace quaverosetup {

// Makes the UI font the labels use; call once before the first dialog is shown.
void chooseUiFont();

// Makes the widget for a control inside the group currently begun, and returns it (the group
// owns it). List boxes come back as Fl_Hold_Browser, fields as Fl_Output, the check box as
// Fl_Check_Button, buttons as Fl_Button.
Fl_Widget* buildControl(const ControlResource& control);

}  // namespace quaverosetup
