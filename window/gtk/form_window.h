// Form1's window on GTK: a toplevel with the menu bar above a client area that holds the
// browser view. Positions and sizes are those of the outer frame the window manager draws.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "design.h"
#include "ports.h"

namespace quorvel::gtk {

class GtkFormWindow : public FormWindow {
 public:
  explicit GtkFormWindow(float twips_per_pixel);
  ~GtkFormWindow() override;
  GtkFormWindow(const GtkFormWindow&) = delete;
  GtkFormWindow& operator=(const GtkFormWindow&) = delete;

  GtkWindow* Window() const { return GTK_WINDOW(window_); }
  // Where the browser view goes: the part of the window below the menu bar.
  GtkWidget* ClientArea() const { return client_; }
  void SetMenuBar(GtkWidget* menu_bar);
  // The first show, with the placement and state that Load left.
  void Show();

  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) override;
  float Left() const override;
  void SetLeft(float twips) override;
  float Top() const override;
  void SetTop(float twips) override;
  float Width() const override;
  void SetWidth(float twips) override;
  float Height() const override;
  void SetHeight(float twips) override;
  std::int16_t WindowState() const override;
  void SetWindowState(std::int16_t state) override;
  float ScaleWidth() const override { return design::kScaleWidth; }
  float ScaleHeight() const override { return design::kScaleHeight; }

 private:
  struct Frame {
    int x, y, width, height;
  };
  struct Extents {
    int left, right, top, bottom;
  };
  // What the window manager reports now; before it has placed the window, what was assigned.
  Frame CurrentFrame() const;
  Extents CurrentExtents() const;
  bool AskFrameExtents() const;
  Extents AnsweredFrameExtents() const;
  int Position(float twips) const;
  int Size(float twips) const;
  void MoveFrame(int x, int y);
  void ResizeFrame(int width, int height);

  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);

  float twips_per_pixel_;
  GtkWidget* window_;
  GtkWidget* box_;
  GtkWidget* client_;
  std::string caption_{design::kCaption};
  // Until the window manager has placed the window, reads give back what was assigned.
  design::Rect assigned_ = design::kForm;
  std::int16_t assigned_state_ = kNormal;
  bool frame_extents_asked_ = false;
  bool shown_ = false;
  bool placed_ = false;
  GdkWindowState state_ = GdkWindowState(0);
};

}  // namespace quorvel::gtk
