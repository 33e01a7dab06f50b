/*
 * Shows a modal GTK message box and reports its answer once, through a callback. show_message_box
 * builds the box with the button set that buttons_type maps, gives the callback to the "response"
 * signal as closure data wrapped by Answered, and returns. on_response then turns the response
 * into a yes or no, destroys the box and only then calls the callback.
 */
#include "services/dialog/message_box.h"

#include "shell/glib_data.h"

namespace yarelo::services::dialog {
namespace {

GtkButtonsType buttons_type(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
      return GTK_BUTTONS_OK;
    case Buttons::OkCancel:
      return GTK_BUTTONS_OK_CANCEL;
    case Buttons::YesNo:
      return GTK_BUTTONS_YES_NO;
  }
  // Reached only for a value outside the three enumerators; such a value gets a single OK button.
  return GTK_BUTTONS_OK;
}

using Answered = shell::GlibData<std::function<void(bool)>>;

void on_response(GtkDialog* box, int response, gpointer data) {
  auto& answered = Answered::of(data);
  // Only OK and Yes count as yes, so Cancel, No and any other response give false.
  const bool yes = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
  // Taken out first: destroying the box frees the closure's data.
  auto call = std::move(answered);
  gtk_window_destroy(GTK_WINDOW(box));
  call(yes);
}

}  // namespace

void show_message_box(GtkWindow* parent, const std::string& title, const std::string& text, Buttons buttons,
                      std::function<void(bool)> answered) {
  GtkWidget* box = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_INFO, buttons_type(buttons), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  g_signal_connect_data(box, "response", G_CALLBACK(on_response), Answered::give(std::move(answered)),
                        Answered::destroy_closure, GConnectFlags{});
  gtk_window_present(GTK_WINDOW(box));
}

}  // namespace yarelo::services::dialog
