// How the fuzz targets read their inputs: the bytes are cut into fields at a
// separator byte, so that any mutated input still reads as a list of
// arguments, option lines or sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzzing {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The fields of `text` between the separators, at most `limit` of them: the
// last field keeps the rest of the text, separators included.  An empty text
// is one empty field.
inline std::vector<std::string_view> cutFields(std::string_view text,
                                               char separator,
                                               std::size_t limit) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < limit) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    fields.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  fields.push_back(text);
  return fields;
}

}  // namespace fuzzing
