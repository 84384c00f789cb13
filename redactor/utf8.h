// Small helpers over UTF-8 text; lengths are in code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace redactor {

// Number of code points in valid UTF-8 text.
std::size_t codePointCount(std::string_view text);

// The first n code points of the text (all of it when shorter).
std::string_view firstCodePoints(std::string_view text, std::size_t n);

// True when the text holds a Unicode white-space character.
bool containsWhiteSpace(std::string_view text);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

}  // namespace redactor
