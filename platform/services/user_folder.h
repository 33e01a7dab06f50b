#pragma once

#include <filesystem>

#include "yarelo/package/result.h"

namespace yarelo::services {

// The application's per-user folder, named after the identifier inside the user's data folder:
// $XDG_DATA_HOME when it is set to an absolute path, else ~/.local/share ($HOME, else the passwd
// entry). Nothing is made here.
package::Result<std::filesystem::path> user_folder();

// Makes `folder` with any missing parent; succeeds when it already is a folder and fails when it,
// or one of its parents, exists as something else.
package::Status make_folder(const std::filesystem::path& folder);

}  // namespace yarelo::services
