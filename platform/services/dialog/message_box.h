#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace yarelo::services::dialog {

enum class Buttons { Ok, OkCancel, YesNo };

// Shows an information box owned by `parent` and returns at once; `answered` gets true for OK or
// Yes, false for Cancel, No or a box closed otherwise. Not called when the box goes away with
// its window.
void show_message_box(GtkWindow* parent, const std::string& title, const std::string& text, Buttons buttons,
                      std::function<void(bool)> answered);

}  // namespace yarelo::services::dialog
