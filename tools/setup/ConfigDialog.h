// The main dialog: the display-mode list, the latency list, the windowed check box, and the
// buttons that write qvr.cfg (Apply, OK) or leave it alone (Cancel, closing the window).
// A right click anywhere on the dialog, or F1, opens the about dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "DisplayModes.h"
#include "Settings.h"

class Fl_Check_Button;
class Fl_Double_Window;
class Fl_Hold_Browser;
class Fl_Menu_Button;
class Fl_Output;
class Fl_Widget;

namespace quaverosetup {

class AboutDialog;

class ConfigDialog {
public:
    // Shown when the settings file cannot be written; the dialog stays open.
    using FailureReporter = std::function<void(const std::string& message)>;

    // Builds the dialog and runs its start-up: reads the settings file at `settingsPath`,
    // lists the suitable modes that `modes` reports and the latency steps. Nothing is shown
    // yet, and nothing is written until Apply or OK.
    ConfigDialog(
        std::string settingsPath, const ModeEnumerator& modes, FailureReporter reportFailure = alertFailure);
    ~ConfigDialog();

    ConfigDialog(const ConfigDialog&) = delete;
    ConfigDialog& operator=(const ConfigDialog&) = delete;

    void show();

    // The choices as they stand (what Apply or OK would write).
    const Settings& settings() const { return currentSettings; }

    // The widgets, for the event loop and for tests that drive the dialog without a display.
    Fl_Double_Window& window() { return *dialogWindow; }
    Fl_Widget* control(int id);  // by control id; null for an unknown id
    Fl_Hold_Browser& modeList() { return *modeBrowser; }
    Fl_Hold_Browser& latencyList() { return *latencyBrowser; }
    Fl_Output& modeField() { return *modeOutput; }
    Fl_Output& latencyField() { return *latencyOutput; }
    Fl_Check_Button& windowedBox() { return *windowedButton; }
    AboutDialog* about() { return aboutDialog.get(); }

    // The events.
    void modeSelected();
    void latencySelected();
    void windowedClicked();
    void apply();
    void ok();
    void cancel();
    void showAbout();

    // The default failure reporter: a message box.
    static void alertFailure(const std::string& message);

private:
    void build();
    void startUp(const ModeEnumerator& modes);
    bool save();

    std::string settingsPath;
    FailureReporter reportFailure;
    Settings currentSettings;
    ModeTables modeTables;
    std::unique_ptr<Fl_Double_Window> dialogWindow;
    std::unique_ptr<AboutDialog> aboutDialog;
    Fl_Hold_Browser* modeBrowser = nullptr;
    Fl_Hold_Browser* latencyBrowser = nullptr;
    Fl_Output* modeOutput = nullptr;
    Fl_Output* latencyOutput = nullptr;
    Fl_Check_Button* windowedButton = nullptr;
    Fl_Menu_Button* contextMenu = nullptr;
};

}  // namespace quaverosetup
