/*
 * Creates an application window from WindowSettings with the title, default size, resizing,
 * decorations, close button and icon applied, then maximizes it or makes it fullscreen as asked.
 * It is returned unshown.
 */
#include "shell/window.h"

namespace yarelo::shell {

GtkWindow* create_window(GtkApplication* app, const package::WindowSettings& settings,
                         const char* icon_name) {
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window, settings.title.c_str());
  // GTK takes an int; sizes are cast from the settings' own type.
  gtk_window_set_default_size(window, static_cast<int>(settings.width), static_cast<int>(settings.height));
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_icon_name(window, icon_name);
  if (settings.maximized) gtk_window_maximize(window);
  if (settings.fullscreen) gtk_window_fullscreen(window);
  return window;
}

}  // namespace yarelo::shell
