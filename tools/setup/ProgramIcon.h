// The program icon: a monitor showing a quaver, 32 x 32 and 16 x 16, in 16-colour pixmaps.
#pragma once

class Fl_Pixmap;
class Fl_Window;

namespace quaverosetup {

// The 32 x 32 icon, for the about dialog (owned by the program, lives as long as it does).
Fl_Pixmap& programIcon();

// Sets both icon sizes as the window's icons (the window manager picks the size it shows).
void setProgramIcons(Fl_Window& window);

}  // namespace quaverosetup
