/*
 * Drives a WebKit view inside the form's client area: loads addresses, steps through history and
 * turns sizes in the form's scale into pixels. The constructor builds a web context over the
 * user's data and cache directories, then places the view at its design size. A step or size that
 * cannot be carried out throws Failure before the view or the stored sizes change. Width and
 * height are both kept because GTK's size request takes the pair, so setting one sends the other
 * again.
 */
#include "browser_view.h"

#include <glib/gstdio.h>

#include <cmath>
#include <string>

#include "conversions.h"
#include "design.h"
#include "failure_rule.h"

namespace quorvel::gtk {
namespace {

std::string UserDirectory(const gchar* base) {
  const GCharPtr path(g_build_filename(base, "quorvel", nullptr));
  return path.get();
}

// One web profile per user, shared by every site window, as the system's own browser keeps
// one: cookies and site data outlive the run.
GObjectPtr<WebKitWebContext> NewContext() {
  const std::string data = UserDirectory(g_get_user_data_dir());
  const std::string cache = UserDirectory(g_get_user_cache_dir());
  const GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  // WebKit drops cookies silently when their directory is missing.
  if (g_mkdir_with_parents(data.c_str(), 0700) == 0) {
    const GCharPtr cookies(g_build_filename(data.c_str(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(
        webkit_web_context_get_cookie_manager(context.get()), cookies.get(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  return context;
}

// WebKit takes UTF-8 only; other bytes of a file name travel percent-encoded.
std::string AsUri(const std::string& address) {
  if (g_utf8_validate(address.data(), static_cast<gssize>(address.size()), nullptr)) {
    return address;
  }
  std::string uri;
  const char* at = address.data();
  const char* const end = at + address.size();
  while (at < end) {
    const char* valid_end = nullptr;
    // A failed check still moves valid_end to the first byte that is not valid, so the good
    // stretch is copied whole and one byte is escaped. The bytes "caf" and 0xE9 come out as
    // "caf%E9". Each pass consumes at least one byte, so the loop ends.
    g_utf8_validate(at, end - at, &valid_end);
    uri.append(at, valid_end);
    at = valid_end;
    if (at < end) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(*at++);
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

}  // namespace

GtkBrowserView::GtkBrowserView(GtkWidget* client_area, float twips_per_pixel)
    : client_area_(client_area),
      context_(NewContext()),
      view_(WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_.get()))),
      width_(static_cast<int>(
          conversions::TwipsToPixels(design::kWebBrowser1.width, twips_per_pixel))),
      height_(static_cast<int>(
          conversions::TwipsToPixels(design::kWebBrowser1.height, twips_per_pixel))) {
  // GtkLayout gives a child the size it requests, so this request is what sizes the view.
  gtk_widget_set_size_request(GTK_WIDGET(view_), width_, height_);
  gtk_layout_put(GTK_LAYOUT(client_area_), GTK_WIDGET(view_),
                 static_cast<int>(design::kWebBrowser1.left),
                 static_cast<int>(design::kWebBrowser1.top));
}

void GtkBrowserView::Navigate(const std::string& address) {
  webkit_web_view_load_uri(view_, AsUri(address).c_str());
}

void GtkBrowserView::GoBack() {
  if (!webkit_web_view_can_go_back(view_)) throw Failure("no earlier page");
  webkit_web_view_go_back(view_);
}

void GtkBrowserView::GoForward() {
  if (!webkit_web_view_can_go_forward(view_)) throw Failure("no later page");
  webkit_web_view_go_forward(view_);
}

// Half of the scale over an 801-pixel client area is 400.5, which rounds to 401. NaN, infinite,
// negative and too large values are refused before the cast, since converting a double that does
// not fit an int is undefined.
int GtkBrowserView::ToPixels(float scale_units, float scale, int client_pixels) const {
  if (!std::isfinite(scale_units) || scale_units < 0) throw Failure("not a size");
  const double pixels = std::round(static_cast<double>(scale_units) / scale * client_pixels);
  if (pixels > 32767) throw Failure("size out of range");
  return static_cast<int>(pixels);
}

void GtkBrowserView::SetWidth(float scale_units) {
  // Measured against the client area as allocated now; after the area changes, the view keeps its
  // old size until this is called again.
  width_ = ToPixels(scale_units, design::kScaleWidth, gtk_widget_get_allocated_width(client_area_));
  gtk_widget_set_size_request(GTK_WIDGET(view_), width_, height_);
}

void GtkBrowserView::SetHeight(float scale_units) {
  height_ =
      ToPixels(scale_units, design::kScaleHeight, gtk_widget_get_allocated_height(client_area_));
  gtk_widget_set_size_request(GTK_WIDGET(view_), width_, height_);
}

}  // namespace quorvel::gtk
