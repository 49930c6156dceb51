// The main dialog's widgets, start-up and events.
#include "ConfigDialog.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Output.H>
#include <FL/fl_ask.H>

#include "AboutDialog.h"
#include "DialogBuilder.h"
#include "Latency.h"
#include "ProgramIcon.h"

namespace quaverosetup {

namespace {

template <void (ConfigDialog::*event)()> void dispatch(Fl_Widget*, void* dialog)
{
    (static_cast<ConfigDialog*>(dialog)->*event)();
}

// FLTK numbers browser lines from 1 and answers 0 for no selection.
int selectedPosition(const Fl_Hold_Browser& list) { return list.value() - 1; }

}  // namespace

ConfigDialog::ConfigDialog(
    std::string settingsPath, const ModeEnumerator& modes, FailureReporter reportFailure)
    : settingsPath_(std::move(settingsPath))
    , reportFailure_(std::move(reportFailure))
{
    build();
    startUp(modes);
}

ConfigDialog::~ConfigDialog() = default;

void ConfigDialog::build()
{
    const DialogResource& resource = mainDialogResource();
    int width = horizontalPixels(resource.width);
    int height = verticalPixels(resource.height);
    window_ = std::make_unique<Fl_Double_Window>(width, height, resource.caption);
    window_->xclass(kProgramName);
    // Closing the window, and Escape, cancel.
    window_->callback(dispatch<&ConfigDialog::cancel>, this);

    for (const ControlResource& control : resource.controls) {
        Fl_Widget* widget = buildControl(control);
        switch (control.id) {
        case kIdOk:
            widget->callback(dispatch<&ConfigDialog::ok>, this);
            break;
        case kIdCancel:
            widget->callback(dispatch<&ConfigDialog::cancel>, this);
            break;
        case kIdApply:
            widget->callback(dispatch<&ConfigDialog::apply>, this);
            break;
        case kIdModeList:
            modeList_ = static_cast<Fl_Hold_Browser*>(widget);
            modeList_->callback(dispatch<&ConfigDialog::modeSelected>, this);
            break;
        case kIdLatencyList:
            latencyList_ = static_cast<Fl_Hold_Browser*>(widget);
            latencyList_->callback(dispatch<&ConfigDialog::latencySelected>, this);
            break;
        case kIdModeField:
            modeField_ = static_cast<Fl_Output*>(widget);
            break;
        case kIdLatencyField:
            latencyField_ = static_cast<Fl_Output*>(widget);
            break;
        case kIdWindowed:
            windowedBox_ = static_cast<Fl_Check_Button*>(widget);
            windowedBox_->callback(dispatch<&ConfigDialog::windowedClicked>, this);
            break;
        default:
            break;
        }
    }

    // Linux desktops have no system menu for a program to extend, so the about entry lives in a
    // context menu over the whole dialog (right button) with F1 as its shortcut. Added last, it
    // sees the right button before the controls; other buttons pass through to them.
    contextMenu_ = new Fl_Menu_Button(0, 0, width, height);
    contextMenu_->type(Fl_Menu_Button::POPUP3);
    contextMenu_->textsize(kUiFontPixels);
    contextMenu_->add(kAboutMenuText, FL_F + 1, dispatch<&ConfigDialog::showAbout>, this);
    window_->end();
}

void ConfigDialog::startUp(const ModeEnumerator& modes)
{
    setProgramIcons(*window_);
    readSettings(settingsPath_, settings_);
    windowedBox_->value(settings_.windowed != 0);
    modeField_->value(currentModeText(settings_.width, settings_.height).c_str());
    latencyField_->value(latencyText(settings_.latency).c_str());

    modeTables_.enumerate(modes);
    for (int position = 0; position < modeTables_.listedCount(); ++position)
        modeList_->add(modeTables_.listText(position).c_str());
    for (int entry = 0; entry < kLatencySteps; ++entry)
        latencyList_->add(latencyListText(entry).c_str());
}

void ConfigDialog::show() { window_->show(); }

Fl_Widget* ConfigDialog::control(int id)
{
    // The widgets were made in table order, so a control's table index is its child index.
    const ControlResource* wanted = findControl(mainDialogResource(), id);
    if (!wanted)
        return nullptr;
    return window_->child(static_cast<int>(wanted - mainDialogResource().controls.data()));
}

void ConfigDialog::modeSelected()
{
    int position = selectedPosition(*modeList_);
    if (position < 0 || position >= modeTables_.listedCount())
        return;
    settings_.width = modeTables_.width(position);
    settings_.height = modeTables_.height(position);
    modeField_->value(currentModeText(settings_.width, settings_.height).c_str());
}

void ConfigDialog::latencySelected()
{
    int position = selectedPosition(*latencyList_);
    if (position < 0 || position >= kLatencySteps)
        return;
    settings_.latency = latencyOfEntry(position);
    latencyField_->value(latencyText(settings_.latency).c_str());
}

void ConfigDialog::windowedClicked() { settings_.windowed = windowedBox_->value() ? 1 : 0; }

bool ConfigDialog::save()
{
    if (writeSettings(settingsPath_, settings_))
        return true;
    reportFailure_("The settings could not be written to " + settingsPath_ + ": " + std::strerror(errno));
    return false;
}

void ConfigDialog::apply() { save(); }

void ConfigDialog::ok()
{
    if (save())
        window_->hide();
}

void ConfigDialog::cancel() { window_->hide(); }

void ConfigDialog::showAbout()
{
    if (!about_)
        about_ = std::make_unique<AboutDialog>();
    about_->show();
}

void ConfigDialog::alertFailure(const std::string& message) { fl_alert("%s", message.c_str()); }

}  // namespace quaverosetup
