#include "shell/app_icon.h"

#include <gtk/gtk.h>

extern "C" {
#include "app_icon_resource.h"
}

namespace yarelo::shell {

// Where app_icon.gresource.xml places the icons, in the hicolor layout (<size>/apps/<name>.png).
constexpr const char* kIconResourcePath = "/com/quorvane/yarelotv/window-icon";

void register_app_icon() {
  g_resources_register(yarelo_app_icon_get_resource());
  gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(gdk_display_get_default()),
                                   kIconResourcePath);
}

}  // namespace yarelo::shell
