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

// Builds the main dialog from its resource table, fills it from the settings file and the
// enumerated modes, and keeps the user's choices in currentSettings. Widget callbacks arrive
// through dispatch, which casts the user pointer back to the dialog and calls the member given as
// template argument. The selection events change currentSettings and the matching field in memory;
// only save(), reached from Apply and OK, writes the file. List lines map to table positions and
// latency entries by number alone, so both lists must keep the order in which startUp fills them.
template <void (ConfigDialog::*event)()> void dispatch(Fl_Widget*, void* dialog)
{
    (static_cast<ConfigDialog*>(dialog)->*event)();
}

// FLTK numbers browser lines from 1 and answers 0 for no selection.
int selectedPosition(const Fl_Hold_Browser& list) { return list.value() - 1; }

}  // namespace

ConfigDialog::ConfigDialog(
    std::string settingsPath, const ModeEnumerator& modes, FailureReporter reportFailure)
    : settingsPath(std::move(settingsPath))
    , reportFailure(std::move(reportFailure))
{
    // build() must run first, because startUp() writes through the widget pointers it sets.
    build();
    startUp(modes);
}

ConfigDialog::~ConfigDialog() = default;

void ConfigDialog::build()
{
    const DialogResource& resource = mainDialogResource();
    int width = horizontalPixels(resource.width);
    int height = verticalPixels(resource.height);
    dialogWindow = std::make_unique<Fl_Double_Window>(width, height, resource.caption);
    dialogWindow->xclass(kProgramName);
    // Closing the window, and Escape, cancel.
    dialogWindow->callback(dispatch<&ConfigDialog::cancel>, this);

    for (const ControlResource& control : resource.controls) {
        Fl_Widget* widget = buildControl(control);
        // The cast under each id must match the widget class buildControl makes for that control's
        // kind, since static_cast checks nothing at run time. Static labels need no wiring and end
        // in the default case.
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
            modeBrowser = static_cast<Fl_Hold_Browser*>(widget);
            modeBrowser->callback(dispatch<&ConfigDialog::modeSelected>, this);
            break;
        case kIdLatencyList:
            latencyBrowser = static_cast<Fl_Hold_Browser*>(widget);
            latencyBrowser->callback(dispatch<&ConfigDialog::latencySelected>, this);
            break;
        case kIdModeField:
            modeOutput = static_cast<Fl_Output*>(widget);
            break;
        case kIdLatencyField:
            latencyOutput = static_cast<Fl_Output*>(widget);
            break;
        case kIdWindowed:
            windowedButton = static_cast<Fl_Check_Button*>(widget);
            windowedButton->callback(dispatch<&ConfigDialog::windowedClicked>, this);
            break;
        default:
            break;
        }
    }

    // Linux desktops have no system menu for a program to extend, so the about entry lives in a
    // context menu over the whole dialog (right button) with F1 as its shortcut. Added last, it
    // sees the right button before the controls; other buttons pass through to them.
    contextMenu = new Fl_Menu_Button(0, 0, width, height);
    contextMenu->type(Fl_Menu_Button::POPUP3);
    contextMenu->textsize(kUiFontPixels);
    contextMenu->add(kAboutMenuText, FL_F + 1, dispatch<&ConfigDialog::showAbout>, this);
    // Closes the group, so widgets made later do not become children of this window.
    dialogWindow->end();
}

void ConfigDialog::startUp(const ModeEnumerator& modes)
{
    setProgramIcons(*dialogWindow);
    readSettings(settingsPath, currentSettings);
    // Setting a widget's value from code runs no callback, so currentSettings stays as it was
    // read.
    windowedButton->value(currentSettings.windowed != 0);
    // The field shows the stored resolution even when no listed mode matches it; neither list has
    // a selected line at start-up.
    modeOutput->value(currentModeText(currentSettings.width, currentSettings.height).c_str());
    latencyOutput->value(latencyText(currentSettings.latency).c_str());

    modeTables.enumerate(modes);
    for (int position = 0; position < modeTables.listedCount(); ++position)
        modeBrowser->add(modeTables.listText(position).c_str());
    for (int entry = 0; entry < kLatencySteps; ++entry)
        latencyBrowser->add(latencyListText(entry).c_str());
}

void ConfigDialog::show() { dialogWindow->show(); }

Fl_Widget* ConfigDialog::control(int id)
{
    // The widgets were made in table order, so a control's table index is its child index.
    const ControlResource* wanted = findControl(mainDialogResource(), id);
    if (!wanted)
        return nullptr;
    // The pointer distance is the index: kIdApply is the third table entry, so it gives child 2.
    // The context menu was added after the controls and shifts none of them.
    return dialogWindow->child(static_cast<int>(wanted - mainDialogResource().controls.data()));
}

void ConfigDialog::modeSelected()
{
    int position = selectedPosition(*modeBrowser);
    // No selection arrives as -1 and leaves the settings alone; the first line, FLTK's 1, arrives
    // as 0.
    if (position < 0 || position >= modeTables.listedCount())
        return;
    currentSettings.width = modeTables.width(position);
    currentSettings.height = modeTables.height(position);
    modeOutput->value(currentModeText(currentSettings.width, currentSettings.height).c_str());
}

void ConfigDialog::latencySelected()
{
    int position = selectedPosition(*latencyBrowser);
    if (position < 0 || position >= kLatencySteps)
        return;
    // The third line is entry 2, which stores 30 ms.
    currentSettings.latency = latencyOfEntry(position);
    latencyOutput->value(latencyText(currentSettings.latency).c_str());
}

void ConfigDialog::windowedClicked() { currentSettings.windowed = windowedButton->value() ? 1 : 0; }

bool ConfigDialog::save()
{
    if (writeSettings(settingsPath, currentSettings))
        return true;
    reportFailure("The settings could not be written to " + settingsPath + ": " + std::strerror(errno));
    return false;
}

void ConfigDialog::apply() { save(); }

void ConfigDialog::ok()
{
    // After a failed write the dialog stays open with the choices intact, so the user can try
    // again.
    if (save())
        dialogWindow->hide();
}

void ConfigDialog::cancel() { dialogWindow->hide(); }

void ConfigDialog::showAbout()
{
    // Made on the first request, then reused for later ones.
    if (!aboutDialog)
        aboutDialog = std::make_unique<AboutDialog>();
    aboutDialog->show();
}

// Passing the message through "%s" keeps a percent sign in the path from being read as a format
// directive.
void ConfigDialog::alertFailure(const std::string& message) { fl_alert("%s", message.c_str()); }

}  // namespace quaverosetup
