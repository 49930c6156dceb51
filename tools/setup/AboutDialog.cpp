// The about dialog, built from its resource table.
#include "AboutDialog.h"

#include <FL/Fl_Window.H>

#include "DialogBuilder.h"
#include "ProgramIcon.h"

namespace quaverosetup {

// Each table entry becomes a widget in a new modal window, which stays hidden until show(); the OK
// button alone gets a callback here, and it hides the window that holds it.
AboutDialog::AboutDialog()
{
    const DialogResource& resource = aboutDialogResource();
    dialogWindow = std::make_unique<Fl_Window>(
        horizontalPixels(resource.width), verticalPixels(resource.height), resource.caption);
    dialogWindow->xclass(kProgramName);
    for (const ControlResource& control : resource.controls) {
        Fl_Widget* widget = buildControl(control);
        if (control.id == kIdOk)
            widget->callback([](Fl_Widget* button, void*) { button->window()->hide(); });
    }
    dialogWindow->end();
    dialogWindow->set_modal();
    setProgramIcons(*dialogWindow);
}

// Defined here because unique_ptr needs the complete Fl_Window to delete it, and the header only
// forward-declares that class.
AboutDialog::~AboutDialog() = default;

void AboutDialog::show() { dialogWindow->show(); }

bool AboutDialog::shown() const { return dialogWindow->shown(); }

}  // namespace quaverosetup
