#include "menu_bar.h"

#include <string>

namespace quorvel::gtk {

MenuBar::MenuBar(std::function<void(design::Command)> on_click)
    : on_click_(std::move(on_click)), bar_(gtk_menu_bar_new()) {
  for (std::size_t i = 0; i < design::kMenu.size(); ++i) {
    const design::MenuItem& design_item = design::kMenu[i];
    // A plain label: no mnemonic, so no access key.
    GtkWidget* widget = gtk_menu_item_new_with_label(std::string(design_item.caption).c_str());
    gtk_widget_set_name(widget, std::string(design_item.name).c_str());
    items_[i] = Item{this, design_item.command, widget};
    g_signal_connect(widget, "activate", G_CALLBACK(OnActivate), &items_[i]);
    g_signal_connect(widget, "button-release-event", G_CALLBACK(OnButtonRelease), &items_[i]);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar_), widget);
  }
}

void MenuBar::OnActivate(GtkMenuItem*, gpointer data) {
  const auto* item = static_cast<Item*>(data);
  item->owner->on_click_(item->command);
}

// GTK 3 does not activate a top-level item without a submenu on an ordinary quick click;
// doing it here makes every click act exactly once.
gboolean MenuBar::OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  if (event->button != 1) return FALSE;
  const auto* item = static_cast<Item*>(data);
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(item->owner->bar_));
  gtk_menu_item_activate(GTK_MENU_ITEM(widget));
  return TRUE;
}

}  // namespace quorvel::gtk
