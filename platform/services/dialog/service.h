#pragma once

#include "shell/service.h"

namespace yarelo::services::dialog {

// The dialog service: message, ask and confirm boxes titled with the product name and owned by
// the window `main`; the open and save dialogs, each picked path added to the file scope. Its
// page script replaces the page's alert and confirm by the host's boxes.
shell::Service service();

}  // namespace yarelo::services::dialog
