// Usage synopsis and help text of qvrredact.
#pragma once

#include <string>

namespace redactor {

// The usage synopsis, ending in a line feed.
const std::string& usageText();
// The whole help text, ending in a line feed.
std::string helpText();

}  // namespace redactor
