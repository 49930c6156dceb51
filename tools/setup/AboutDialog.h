// The about dialog: the program icon, the version line, our acknowledgements, and OK.
#pragma once

#include <memory>

class Fl_Window;

namespace quaverosetup {

class AboutDialog {
public:
    AboutDialog();
    ~AboutDialog();

    // Shows the dialog modally: the other windows take no input until OK or Escape closes it.
    // Returns at once; the event loop runs it.
    void show();

    bool shown() const;
    Fl_Window& window() { return *dialogWindow; }

private:
    std::unique_ptr<Fl_Window> dialogWindow;
};

}  // namespace quaverosetup
