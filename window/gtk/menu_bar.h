// Form1's menu bar: the design's commands as top-level items that act on a single click.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <functional>

#include "design.h"

namespace quorvel::gtk {

class MenuBar {
 public:
  explicit MenuBar(std::function<void(design::Command)> on_click);
  MenuBar(const MenuBar&) = delete;
  MenuBar& operator=(const MenuBar&) = delete;

  // Owned by the window it is packed into, which must go before this object: the items'
  // signals point here.
  GtkWidget* Widget() const { return bar_; }

 private:
  struct Item {
    MenuBar* owner;
    design::Command command;
    GtkWidget* widget;
  };
  static void OnActivate(GtkMenuItem*, gpointer item);
  static gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer item);

  std::function<void(design::Command)> on_click_;
  GtkWidget* bar_;
  std::array<Item, design::kMenu.size()> items_{};
};

}  // namespace quorvel::gtk
