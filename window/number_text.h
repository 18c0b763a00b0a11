// Numbers as the settings store keeps them: text that reads back to exactly the value written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::number_text {

// The shortest text that reads back to the same single-precision value ("6540", "6537.5").
std::string FromSingle(float value);
std::string FromInteger(std::int16_t value);

// Locale-independent conversions. Accepted: optional blanks (space, tab) around an optional
// sign, digits with an optional '.' fraction and an optional exponent. Everything else, the
// empty text, "Default", a decimal comma, "inf", "nan", hex, and a value out of range among
// them, throws Failure.
float ToSingle(std::string_view text);
double ToDouble(std::string_view text);

}  // namespace quorvel::number_text
