#include "services/dialog/file_dialog.h"

#include "shell/glib_data.h"
#include "shell/owned_gtk.h"

namespace yarelo::services::dialog {
namespace {

using shell::Owned;
using Picked = shell::GlibData<std::function<void(std::vector<std::filesystem::path>)>>;

std::vector<std::filesystem::path> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::filesystem::path> paths;
  auto files = Owned<GListModel>::adopt(gtk_file_chooser_get_files(chooser));
  const guint count = files ? g_list_model_get_n_items(files.get()) : 0;
  for (guint i = 0; i < count; ++i) {
    auto file = Owned<GFile>::adopt(G_FILE(g_list_model_get_item(files.get(), i)));
    auto path = Owned<char>::adopt(g_file_get_path(file.get()));
    // Files without a local path (a remote location) cannot be read by the file service.
    if (path) paths.emplace_back(path.get());
  }
  return paths;
}

void on_response(GtkNativeDialog* native, int response, gpointer data) {
  // The reference that show_file_dialog left with the dialog, given back here. The dialog goes once
  // the signal is over and takes the callback's data with it, so the callback is moved out first.
  auto chooser = Owned<GtkFileChooserNative>::adopt(GTK_FILE_CHOOSER_NATIVE(native));
  auto picked = std::move(Picked::of(data));
  std::vector<std::filesystem::path> paths;
  if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(native));
  gtk_native_dialog_destroy(native);
  picked(std::move(paths));
}

}  // namespace

void show_file_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      std::function<void(std::vector<std::filesystem::path>)> picked) {
  const GtkFileChooserAction action = options.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  auto native = Owned<GtkFileChooserNative>::adopt(
      gtk_file_chooser_native_new(options.title.c_str(), parent, action, nullptr, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  if (!options.save) gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  for (const FileFilter& filter : options.filters) {
    auto made = Owned<GtkFileFilter>::adopt(gtk_file_filter_new());
    gtk_file_filter_set_name(made.get(), filter.name.c_str());
    for (const std::string& extension : filter.extensions)
      gtk_file_filter_add_suffix(made.get(), extension.c_str());
    gtk_file_chooser_add_filter(chooser, made.get());
  }
  g_signal_connect_data(chooser, "response", G_CALLBACK(on_response), Picked::give(std::move(picked)),
                        Picked::destroy_closure, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  native.release();  // until the dialog answers (on_response)
}

}  // namespace yarelo::services::dialog
