// The Linux window's icon on a real X display: the sizes GTK keeps and what reaches the window
// manager. Run through run_with_display.py, which provides the display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "app_icon.h"
#include "gobject_ptr.h"

// Xlib's macros (None, Bool, Success) clash with gtest's names: these come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace quorvel::gtk {
namespace {

struct WindowDeleter {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using WindowPtr = std::unique_ptr<GtkWidget, WindowDeleter>;


TEST(WindowIcon, GtkHoldsScaledCopiesWithTransparentCorners) {
  const WindowPtr window(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  SetApplicationIcon(GTK_WINDOW(window.get()));
  const GListPtr icons(gtk_window_get_icon_list(GTK_WINDOW(window.get())));
  std::vector<int> sizes;
  for (GList* item = icons.get(); item; item = item->next) {
    GdkPixbuf* pixbuf = GDK_PIXBUF(item->data);
    const int size = gdk_pixbuf_get_width(pixbuf);
    sizes.push_back(size);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), size);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    EXPECT_EQ(pixels[3], 0) << size << ": top-left corner";
    EXPECT_EQ(pixels[(size / 2) * stride + (size / 2) * 4 + 3], 255) << size << ": middle";
  }
  EXPECT_EQ(sizes, (std::vector<int>{256, 128, 64, 48, 32, 16}));
}

// GTK silently drops icons over 511 pixels when it writes _NET_WM_ICON; this is what a window
// manager or task bar actually gets.
TEST(WindowIcon, EverySizeReachesTheWindowManager) {
  const WindowPtr window(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  SetApplicationIcon(GTK_WINDOW(window.get()));
  gtk_widget_realize(window.get());
  GdkWindow* gdk_window = gtk_widget_get_window(window.get());
  ASSERT_TRUE(GDK_IS_X11_WINDOW(gdk_window));
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  const Atom net_wm_icon = XInternAtom(display, "_NET_WM_ICON", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(display, GDK_WINDOW_XID(gdk_window), net_wm_icon, 0, 1L << 24, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data),
            Success);
  const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
  ASSERT_EQ(format, 32);
  // Width, height, then width * height pixels, for each icon in turn; format 32 comes as longs.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  std::set<unsigned long> sizes;
  for (unsigned long at = 0; at + 2 <= count;) {
    const unsigned long width = values[at], height = values[at + 1];
    EXPECT_EQ(width, height);
    sizes.insert(width);
    at += 2 + width * height;
  }
  EXPECT_EQ(sizes, (std::set<unsigned long>{16, 32, 48, 64, 128, 256}));
}

TEST(WindowIcon, NoWindowIsIgnored) { SetApplicationIcon(nullptr); }

}  // namespace
}  // namespace quorvel::gtk

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
