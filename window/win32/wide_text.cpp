/*
 * Converts text between UTF-8 and UTF-16 in two passes: the first call measures the result, the
 * second fills a string of exactly that length. Failures in either pass throw Failure.
 */
#include "wide_text.h"

#include <windows.h>

#include <limits>

#include "failure_rule.h"

namespace quorvel::win32 {
namespace {

int CheckedLength(std::size_t size) {
  // The conversion calls take int lengths, so a larger size would be mangled by the cast.
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw Failure("text too long");
  }
  return static_cast<int>(size);
}

}  // namespace

std::wstring Wide(std::string_view text) {
  // Returned early because the system call treats a zero length as an error, which would be
  // reported as bad text.
  if (text.empty()) return {};
  const int size = CheckedLength(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) throw Failure("text is not UTF-8");
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length) !=
      length) {
    throw Failure("text is not UTF-8");
  }
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = CheckedLength(text.size());
  // The length is passed explicitly, so no terminator is counted or written.
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) throw Failure("text cannot be converted");
  std::string narrow(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr) !=
      length) {
    throw Failure("text cannot be converted");
  }
  return narrow;
}

}  // namespace quorvel::win32
