// QuaveroSetup: the tracker's configuration dialog. Reads qvr.cfg from the current directory,
// lets the user choose a display mode, a sound latency and windowed mode, and writes the file
// on Apply or OK. Takes no arguments.
#include <FL/Fl.H>

#include "ConfigDialog.h"
#include "DialogBuilder.h"
#include "SdlDisplayModes.h"

int main()
{
    using namespace quaverosetup;
    std::vector<DisplayMode> machineModes = readSdlDisplayModes();
    ModeEnumerator modes = [&machineModes](int index, DisplayMode& mode) {
        if (index >= static_cast<int>(machineModes.size()))
            return false;
        mode = machineModes[index];
        return true;
    };
    Fl::scheme("gtk+");
    chooseUiFont();
    ConfigDialog dialog(kSettingsFileName, modes);
    dialog.show();
    return Fl::run();
}
