// The about dialog, built from its resource table.
#include "AboutDialog.h"

#include <FL/Fl_Window.H>

#include "DialogBuilder.h"
#include "ProgramIcon.h"

namespace quaverosetup {

AboutDialog::AboutDialog()
{
    const DialogResource& resource = aboutDialogResource();
    window_ = std::make_unique<Fl_Window>(
        horizontalPixels(resource.width), verticalPixels(resource.height), resource.caption);
    window_->xclass(kProgramName);
    for (const ControlResource& control : resource.controls) {
        Fl_Widget* widget = buildControl(control);
        if (control.id == kIdOk)
            widget->callback([](Fl_Widget* button, void*) { button->window()->hide(); });
    }
    window_->end();
    window_->set_modal();
    setProgramIcons(*window_);
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::show() { window_->show(); }

bool AboutDialog::shown() const { return window_->shown(); }

}  // namespace quaverosetup
