#pragma once

#include <filesystem>

#include "yarelo/package/result.h"

namespace yarelo::services {

// The application's per-user folder, named after the identifier inside the user's data folder:
// $XDG_DATA_HOME when it is set to an absolute path, else ~/.local/share ($HOME, else the passwd
// entry). Nothing is made here.
package::Result<std::filesystem::path> user_folder();

// The per-user folder, made with any missing parent and private to its user: the web view's data
// (the page's key among it) and the log are kept there.
package::Result<std::filesystem::path> make_user_folder();

// Makes `folder` with any missing parent, each made private to the user (0700), and makes
// `folder` itself private when it exists with wider modes. Fails when it, or one of its parents,
// exists as something else, or when its modes cannot be narrowed.
package::Status make_folder(const std::filesystem::path& folder);

}  // namespace yarelo::services
