#include "app_icon.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "gobject_ptr.h"
#include "resources/app_icon.h"

namespace quorvel::gtk {
namespace {

using PixbufPtr = GObjectPtr<GdkPixbuf>;

// gdk-pixbuf cannot load the icon file (its entry says 44 for 556 pixels), and GTK drops any
// window icon over 511 pixels, so the window gets scaled copies of the decoded picture.
constexpr std::array kSizes{256, 128, 64, 48, 32, 16};

PixbufPtr ToPixbuf(const resources::Rgba& picture) {
  PixbufPtr pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, picture.width, picture.height));
  if (!pixbuf) return nullptr;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  const std::size_t row_bytes = static_cast<std::size_t>(picture.width) * 4;
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(pixels + static_cast<std::size_t>(y) * stride,
                picture.pixels.data() + y * row_bytes, row_bytes);
  }
  return pixbuf;
}

}  // namespace

void SetApplicationIcon(GtkWindow* window) {
  if (!window) return;
  try {
    const resources::Rgba picture = resources::DecodeIcon(resources::IconFile());
    const PixbufPtr full = ToPixbuf(picture);
    if (!full) return;
    std::vector<PixbufPtr> copies;
    // Each copy is scaled from the one before it: it looks the same and takes a fraction of the
    // time of scaling every size from the full picture.
    GdkPixbuf* source = full.get();
    for (const int size : kSizes) {
      // The longer side gets the size; a square picture stays square.
      const int longer = std::max(picture.width, picture.height);
      const int width = std::max(1, picture.width * size / longer);
      const int height = std::max(1, picture.height * size / longer);
      PixbufPtr copy(gdk_pixbuf_scale_simple(source, width, height, GDK_INTERP_BILINEAR));
      if (!copy) continue;
      source = copy.get();
      copies.push_back(std::move(copy));
    }
    if (copies.empty()) return;
    GList* raw = nullptr;
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) raw = g_list_prepend(raw, it->get());
    const GListPtr list(raw);
    gtk_window_set_icon_list(window, list.get());  // takes its own references
  } catch (const std::exception&) {
    // Without an icon the window is still usable.
  }
}

}  // namespace quorvel::gtk
