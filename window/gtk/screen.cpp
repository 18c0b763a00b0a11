/*
 * Measures the primary monitor in twips. The ratio of twips to pixels is fixed in the constructor,
 * while the geometry is asked for at each call and throws Failure without a display or monitor.
 */
#include "screen.h"

#include <gtk/gtk.h>

#include "conversions.h"
#include "failure_rule.h"

namespace quorvel::gtk {
namespace {

GdkRectangle PrimaryGeometry() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) throw Failure("no display");
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // GDK may name no primary monitor; the first one then serves.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) throw Failure("no monitor");
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  return geometry;
}

double LogicalPixelsPerInch() {
  GdkScreen* screen = gdk_screen_get_default();
  const double resolution = screen ? gdk_screen_get_resolution(screen) : -1.0;
  // GDK reports -1 when no resolution is set, which becomes 96 here.
  return resolution > 0 ? resolution : 96.0;
}

}  // namespace

GtkScreen::GtkScreen() : twips_per_pixel_(conversions::TwipsPerPixel(LogicalPixelsPerInch())) {}

float GtkScreen::Width() const {
  return conversions::PixelsToTwips(PrimaryGeometry().width, twips_per_pixel_);
}

float GtkScreen::Height() const {
  return conversions::PixelsToTwips(PrimaryGeometry().height, twips_per_pixel_);
}

}  // namespace quorvel::gtk
