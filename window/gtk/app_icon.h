// The window's application icon on Linux, where the executable itself carries none.
#pragma once

#include <gtk/gtk.h>

namespace quorvel::gtk {

// Gives the window the application icon in the sizes a window manager asks for. Any failure
// leaves the window without an icon; nothing is reported.
void SetApplicationIcon(GtkWindow* window);

}  // namespace quorvel::gtk
