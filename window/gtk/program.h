// The running program's name: the last component of the path it was started under, so a
// symlink named after a site works as well as a copy. Nothing is stripped.
#pragma once

#include <string>

#include "ports.h"

namespace quorvel::gtk {

class ArgvProgram : public Program {
 public:
  explicit ArgvProgram(const char* argv0) : argv0_(argv0 ? argv0 : "") {}
  std::string ExeName() const override;

 private:
  std::string argv0_;
};

}  // namespace quorvel::gtk
