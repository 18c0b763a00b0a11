/*
 * Converts numbers to text and back, whatever the locale. Incoming text is first trimmed and held
 * to a decimal grammar, then converted by one template that serves both floating-point widths. A
 * text that fails either step throws Failure, so a caller never gets a partly read number.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "failure_rule.h"

namespace quorvel::number_text {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Strips the blanks and a leading '+', and checks the plain decimal grammar that from_chars
// would otherwise widen (it also takes "inf", "nan" and hex digits in some forms).
std::string_view Checked(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  std::string_view body = text;
  if (!body.empty() && body.front() == '+') {
    // from_chars takes a leading '-' but no '+', so the plus leaves the returned text while the
    // minus is skipped in body alone.
    body.remove_prefix(1);
    text = body;
  } else if (!body.empty() && body.front() == '-') {
    body.remove_prefix(1);
  }
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < body.size() && IsDigit(body[i])) ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && IsDigit(body[i])) ++i, ++digits;
  }
  // Digits on both sides of the point share one count: "5." and ".5" pass, "." and "+-5" do not.
  if (digits == 0) throw Failure("not a number");
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < body.size() && IsDigit(body[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) throw Failure("not a number");
  }
  if (i != body.size()) throw Failure("not a number");
  return text;
}

template <typename T>
T Convert(std::string_view text) {
  const std::string_view number = Checked(text);
  T value{};
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A value too large for T ends here: "1e39" converts as a double but throws as a float.
  if (error != std::errc{} || end != number.data() + number.size() || !std::isfinite(value)) {
    throw Failure("number out of range");
  }
  return value;
}

}  // namespace

std::string FromSingle(float value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc{}) throw Failure("number text");
  // to_chars writes no terminating NUL, so end gives the length.
  return std::string(buffer, end);
}

std::string FromInteger(std::int16_t value) { return std::to_string(value); }

float ToSingle(std::string_view text) { return Convert<float>(text); }
double ToDouble(std::string_view text) { return Convert<double>(text); }

}  // namespace quorvel::number_text
