#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace yarelo::services::dialog {

struct FileFilter {
  std::string name;                     // the label shown in the dialog
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialogOptions {
  bool save = false;       // a save dialog instead of an open dialog
  bool multiple = false;   // open: more than one pick
  bool directory = false;  // open: folders instead of files
  std::vector<FileFilter> filters;
  std::string title;
};

// Shows the system's file dialog owned by `parent` and returns at once; `picked` gets the chosen
// paths, none when the user cancelled.
void show_file_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      std::function<void(std::vector<std::filesystem::path>)> picked);

}  // namespace yarelo::services::dialog
