/*
 * Runs the form's toplevel window in two phases. Before Show, the setters only check and store
 * position, size and state; afterwards they also act on the real window. Position and size are
 * read from the real frame only once a configure event has come for the mapped window. Callers
 * give twips of the outer frame while GTK sizes the area inside it, so sizes are converted to
 * pixels and then lose the frame's borders. For the first show those borders come from a request
 * sent in the constructor, whose answer Show collects.
 */
#include "form_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>

#include "conversions.h"
#include "failure_rule.h"
#include "gobject_ptr.h"

namespace quorvel::gtk {
namespace {

// GTK titles must be UTF-8; invalid bytes are replaced, not refused.
std::string Displayable(const std::string& text) {
  const GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return valid ? std::string(valid.get()) : std::string();
}

}  // namespace

GtkFormWindow::GtkFormWindow(float twips_per_pixel)
    : twips_per_pixel_(twips_per_pixel),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      box_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      client_(gtk_layout_new(nullptr, nullptr)) {
  gtk_window_set_title(Window(), caption_.c_str());
  gtk_widget_set_hexpand(client_, TRUE);
  gtk_widget_set_vexpand(client_, TRUE);
  // Packed from the end, so the menu bar that SetMenuBar packs from the start lies above it.
  gtk_box_pack_end(GTK_BOX(box_), client_, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box_);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
  // The design size until Load has run; a GtkWindow with no size opens tiny.
  gtk_window_set_default_size(Window(), Size(design::kForm.width), Size(design::kForm.height));
  // Realizing creates the X window without mapping it; the frame request needs its id.
  gtk_widget_realize(window_);
  frame_extents_asked_ = AskFrameExtents();
}

GtkFormWindow::~GtkFormWindow() {
  // Handlers are cut first, so none of them runs on this object while the window is destroyed.
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
}

void GtkFormWindow::SetMenuBar(GtkWidget* menu_bar) {
  gtk_box_pack_start(GTK_BOX(box_), menu_bar, FALSE, FALSE, 0);
}

gboolean GtkFormWindow::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<GtkFormWindow*>(self)->state_ = event->new_window_state;
  return FALSE;
}

gboolean GtkFormWindow::OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* form = static_cast<GtkFormWindow*>(self);
  // Configure events can come before the window is mapped, when the frame's figures are not yet
  // worth reading. Once set, placed_ stays set.
  if (form->shown_ && gtk_widget_get_mapped(form->window_)) form->placed_ = true;
  return FALSE;
}

int GtkFormWindow::Position(float twips) const {
  return conversions::WindowPosition(twips, twips_per_pixel_);
}

int GtkFormWindow::Size(float twips) const {
  return conversions::WindowSize(twips, twips_per_pixel_);
}

// Asks the window manager, before the first map, how wide a frame it will draw, so that the
// window opens at its outer size at once. Asked when the window is made, so the answer comes
// while Load runs. Without a window manager there is no frame and no answer.
bool GtkFormWindow::AskFrameExtents() const {
  // The backend is checked before anything else, because the X11 calls that follow work only on
  // X11 windows.
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return false;
  if (!gdk_x11_screen_supports_net_wm_hint(
          gdk_window_get_screen(gdk_window),
          gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return false;
  }
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = GDK_WINDOW_XID(gdk_window);
  request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  // Sent to the root window with these masks, the message reaches the window manager, which
  // listens there.
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  // Xlib buffers its requests; without the flush this one could wait in the program until some
  // later call.
  XFlush(display);
  return true;
}

// Polls the property directly, since Show runs before the main loop does. With no answer it gives
// up after 100 sleeps of 3 ms, about 0.3 seconds, and returns zeros; the frame then comes on top
// of the assigned size.
GtkFormWindow::Extents GtkFormWindow::AnsweredFrameExtents() const {
  Extents extents{0, 0, 0, 0};
  if (!frame_extents_asked_) return extents;
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  const ::Window xid = GDK_WINDOW_XID(gdk_window);
  const Atom frame_extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  for (int attempt = 0; attempt < 100; ++attempt) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, xid, frame_extents, 0, 4, False, XA_CARDINAL,
                                          &type, &format, &count, &remaining, &data);
    const bool answered = status == Success && data && format == 32 && count == 4;
    if (answered) {
      // Xlib hands over format 32 items as longs, even where a long has 64 bits. They come in the
      // order left, right, top, bottom, which is also the order of the fields in Extents.
      const auto* values = reinterpret_cast<const long*>(data);
      extents = {static_cast<int>(values[0]), static_cast<int>(values[1]),
                 static_cast<int>(values[2]), static_cast<int>(values[3])};
    }
    if (data) XFree(data);
    if (answered) break;
    g_usleep(3000);
  }
  return extents;
}

// Compares the outer frame with the window inside it. A frame at x 100, 810 wide, around a window
// at x 105, 800 wide, gives left 105 - 100 = 5 and right 910 - 905 = 5.
GtkFormWindow::Extents GtkFormWindow::CurrentExtents() const {
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (!gdk_window) return {0, 0, 0, 0};
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk_window, &frame);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk_window, &x, &y);
  const int width = gdk_window_get_width(gdk_window);
  const int height = gdk_window_get_height(gdk_window);
  return {x - frame.x, frame.x + frame.width - (x + width), y - frame.y,
          frame.y + frame.height - (y + height)};
}

GtkFormWindow::Frame GtkFormWindow::CurrentFrame() const {
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (!gdk_window) throw Failure("window is gone");
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk_window, &frame);
  return {frame.x, frame.y, frame.width, frame.height};
}

void GtkFormWindow::MoveFrame(int x, int y) { gtk_window_move(Window(), x, y); }

void GtkFormWindow::ResizeFrame(int width, int height) {
  const Extents extents = CurrentExtents();
  // With borders of 5 pixels on each side, a frame width of 810 asks GTK for 800. GTK rejects
  // sizes below 1, hence the lower bound.
  gtk_window_resize(Window(), std::max(1, width - extents.left - extents.right),
                    std::max(1, height - extents.top - extents.bottom));
}

void GtkFormWindow::Show() {
  const Extents extents = AnsweredFrameExtents();
  // Sizes that cannot be shown were refused when assigned, so these conversions hold.
  gtk_window_move(Window(), Position(assigned_.left), Position(assigned_.top));
  // The borders are the ones the window manager announced, as an unmapped window has no frame to
  // measure yet.
  gtk_window_resize(Window(), std::max(1, Size(assigned_.width) - extents.left - extents.right),
                    std::max(1, Size(assigned_.height) - extents.top - extents.bottom));
  if (assigned_state_ == kMaximized) gtk_window_maximize(Window());
  if (assigned_state_ == kMinimized) gtk_window_iconify(Window());
  // Set before the window is mapped, because OnConfigure ignores events until then and would miss
  // one that arrives during the show.
  shown_ = true;
  gtk_widget_show_all(window_);
}

void GtkFormWindow::SetCaption(const std::string& caption) {
  // Only the displayed title is repaired; caption_ keeps the given bytes, so Caption returns
  // exactly what was set.
  gtk_window_set_title(Window(), Displayable(caption).c_str());
  caption_ = caption;
}

float GtkFormWindow::Left() const {
  if (!placed_) return assigned_.left;
  // The frame is measured in whole pixels, so once the window is placed the result can differ
  // slightly from the value last set.
  return conversions::PixelsToTwips(CurrentFrame().x, twips_per_pixel_);
}

float GtkFormWindow::Top() const {
  if (!placed_) return assigned_.top;
  return conversions::PixelsToTwips(CurrentFrame().y, twips_per_pixel_);
}

float GtkFormWindow::Width() const {
  if (!placed_) return assigned_.width;
  return conversions::PixelsToTwips(CurrentFrame().width, twips_per_pixel_);
}

float GtkFormWindow::Height() const {
  if (!placed_) return assigned_.height;
  return conversions::PixelsToTwips(CurrentFrame().height, twips_per_pixel_);
}

void GtkFormWindow::SetLeft(float twips) {
  // Converted first, so a value that is refused throws with the window and assigned_ both
  // unchanged.
  const int x = Position(twips);
  if (shown_) {
    // GTK moves both coordinates at once, so the other one is taken from where the frame is now,
    // not from assigned_.
    MoveFrame(x, CurrentFrame().y);
  }
  assigned_.left = twips;
}

void GtkFormWindow::SetTop(float twips) {
  const int y = Position(twips);
  if (shown_) {
    MoveFrame(CurrentFrame().x, y);
  }
  assigned_.top = twips;
}

void GtkFormWindow::SetWidth(float twips) {
  const int width = Size(twips);
  if (shown_) {
    // The height passed along is the frame's current one, which keeps a size the user has dragged.
    ResizeFrame(width, CurrentFrame().height);
  }
  assigned_.width = twips;
}

void GtkFormWindow::SetHeight(float twips) {
  const int height = Size(twips);
  if (shown_) {
    ResizeFrame(CurrentFrame().width, height);
  }
  assigned_.height = twips;
}

std::int16_t GtkFormWindow::WindowState() const {
  if (!shown_) return assigned_state_;
  // A window can be iconified and maximized at the same time; it then counts as minimized, so this
  // test comes first.
  if (state_ & GDK_WINDOW_STATE_ICONIFIED) return kMinimized;
  if (state_ & GDK_WINDOW_STATE_MAXIMIZED) return kMaximized;
  return kNormal;
}

void GtkFormWindow::SetWindowState(std::int16_t state) {
  if (state != kNormal && state != kMinimized && state != kMaximized) {
    throw Failure("no such window state");
  }
  assigned_state_ = state;
  // Before the first show the state is only stored, and Show applies it.
  if (!shown_) return;
  switch (state) {
    case kNormal:
      // Both calls are needed, since a window minimized while maximized carries both states.
      gtk_window_deiconify(Window());
      gtk_window_unmaximize(Window());
      break;
    case kMinimized:
      gtk_window_iconify(Window());
      break;
    case kMaximized:
      gtk_window_maximize(Window());
      break;
  }
}

}  // namespace quorvel::gtk
