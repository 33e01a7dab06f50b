#pragma once

#include <gtk/gtk.h>

#include "yarelo/package/config.h"

namespace yarelo::shell {

// The window from its settings: title, size in logical pixels, decorations, resizing, the
// application icon; the system places it. Not yet shown.
GtkWindow* create_window(GtkApplication* app, const package::WindowSettings& settings, const char* icon_name);

}  // namespace yarelo::shell
