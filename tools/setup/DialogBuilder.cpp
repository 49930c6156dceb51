// Control kinds mapped onto FLTK widgets that look and behave like the dialog's controls.
#include "DialogBuilder.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_Return_Button.H>

#include "ProgramIcon.h"

namespace quaverosetup {

namespace {

Fl_Box* makeText(const DialogRect& r, const char* text, Fl_Boxtype box)
{
    auto* widget = new Fl_Box(box, r.x, r.y, r.width, r.height, text);
    // A one-line label runs on past its box rather than wrapping into a line nobody sees,
    // where our face is a little wider than the one the dialog was laid out with.
    Fl_Align wrap = r.height >= 2 * kUiFontPixels ? FL_ALIGN_WRAP : 0;
    widget->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | wrap);
    return widget;
}

Fl_Widget* makeWidget(const ControlResource& control, const DialogRect& r)
{
    switch (control.kind) {
    case ControlKind::DefaultButton:
        return new Fl_Return_Button(r.x, r.y, r.width, r.height, control.text);
    case ControlKind::Button:
        return new Fl_Button(r.x, r.y, r.width, r.height, control.text);
    case ControlKind::Label:
        return makeText(r, control.text, FL_NO_BOX);
    case ControlKind::Panel:
        return makeText(r, control.text, FL_THIN_DOWN_BOX);
    case ControlKind::Icon: {
        auto* icon = new Fl_Box(FL_NO_BOX, r.x, r.y, r.width, r.height, nullptr);
        icon->image(programIcon());
        icon->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP);
        return icon;
    }
    case ControlKind::ListBox: {
        auto* list = new Fl_Hold_Browser(r.x, r.y, r.width, r.height);
        list->has_scrollbar(Fl_Browser_::VERTICAL);
        list->when(FL_WHEN_CHANGED);
        list->textsize(kUiFontPixels);
        return list;
    }
    case ControlKind::ReadOnlyField: {
        auto* field = new Fl_Output(r.x, r.y, r.width, r.height);
        // Grey like a read-only edit field, so nobody tries to type into it.
        field->color(FL_BACKGROUND_COLOR);
        field->textsize(kUiFontPixels);
        return field;
    }
    case ControlKind::CheckBox:
        return new Fl_Check_Button(r.x, r.y, r.width, r.height, control.text);
    }
    return nullptr;
}

}  // namespace

void chooseUiFont()
{
    // Liberation Sans has Arial's widths, the nearest to Tahoma a Linux desktop is sure to
    // have; fontconfig falls back to its own sans face where it is missing.
    Fl::set_font(FL_HELVETICA, " Liberation Sans");
}

Fl_Widget* buildControl(const ControlResource& control)
{
    Fl_Widget* widget = makeWidget(control, toPixels(control.rect));
    widget->labelsize(kUiFontPixels);
    return widget;
}

}  // namespace quaverosetup
