// The screen and the running program, as GTK reports them.
#pragma once

#include <string>

#include "ports.h"

namespace quorvel::gtk {

// The primary monitor, in twips at the screen's logical resolution.
class GtkScreen : public Screen {
 public:
  GtkScreen();
  float Width() const override;
  float Height() const override;
  float TwipsPerPixel() const { return twips_per_pixel_; }

 private:
  float twips_per_pixel_;
};

}  // namespace quorvel::gtk
