// WebBrowser1 on GTK: a WebKit view placed at 0, 0 of the client area. Its size is given in
// the form's scale, which spans the client area.
#pragma once

#include <webkit2/webkit2.h>

#include "gobject_ptr.h"
#include "ports.h"

namespace quorvel::gtk {

class GtkBrowserView : public BrowserView {
 public:
  // Puts the view into `client_area` (a GtkLayout) at the design size.
  GtkBrowserView(GtkWidget* client_area, float twips_per_pixel);
  GtkBrowserView(const GtkBrowserView&) = delete;
  GtkBrowserView& operator=(const GtkBrowserView&) = delete;

  void Navigate(const std::string& address) override;
  void GoBack() override;
  void GoForward() override;
  void SetWidth(float scale_units) override;
  void SetHeight(float scale_units) override;

 private:
  int ToPixels(float scale_units, float scale, int client_pixels) const;

  GtkWidget* client_area_;
  GObjectPtr<WebKitWebContext> context_;
  WebKitWebView* view_;  // owned by the client area
  int width_;
  int height_;
};

}  // namespace quorvel::gtk
