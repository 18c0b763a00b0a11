/*
 * Gives the last path component of argv0_ as the program's name, and throws Failure when it is
 * empty.
 */
#include "program.h"

#include "conversions.h"
#include "failure_rule.h"

namespace quorvel::gtk {

std::string ArgvProgram::ExeName() const {
  const std::string_view name = conversions::LastComponent(argv0_);
  if (name.empty()) throw Failure("no program name");
  return std::string(name);
}

}  // namespace quorvel::gtk
