// UTF-8, which the core speaks, to and from UTF-16, which the wide-character APIs take.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::win32 {

// Throws Failure on text that is not UTF-8.
std::wstring Wide(std::string_view text);
// Unpaired surrogates, which file names may hold, become U+FFFD, the same way every time.
std::string Narrow(std::wstring_view text);

}  // namespace quorvel::win32
