#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace yarelo {

// The application's per-user folder, named after its `identifier` inside the user's data folder:
// $XDG_DATA_HOME when it is set to an absolute path, else ~/.local/share ($HOME, else the passwd
// entry). Nothing is made here.
Result<std::filesystem::path> user_folder(std::string_view identifier);

// The per-user folder, made with any missing parent and private to its user: the web view's data
// (the page's key among it) and the log are kept there.
Result<std::filesystem::path> make_user_folder(std::string_view identifier);

// Makes `folder` with any missing parent, each made private to the user (0700), and makes
// `folder` itself private when it exists with wider modes. Fails when it, or one of its parents,
// exists as something else, or when its modes cannot be narrowed.
Status make_folder(const std::filesystem::path& folder);

}  // namespace yarelo
