#pragma once

namespace yarelo::shell {

// Makes the application icon, carried in the executable, known to the icon theme under the
// application's identifier (com.quorvane.yarelotv), so that windows can name it. Needs a display.
void register_app_icon();

}  // namespace yarelo::shell
