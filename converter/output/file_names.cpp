// Naming rules for input and output files.
#include "file_names.h"

#include <strings.h>

#include <cstring>
#include <string>

namespace qvr2asc {

// Works out names by text alone, measuring each file name before copying it, so a name that is too
// long is refused and never cut. An output name passes through form_data_file_name first, so
// form_asc_file_name normally finds an extension to replace. Session names follow their own rule
// and are cut to fit.
bool form_data_file_name(const char* given, char (&out)[kFileNameSize]) {
  std::size_t len = std::strlen(given);
  bool has_extension = len >= 4 && given[len - 4] == '.';
  std::size_t total = len + (has_extension ? 0 : 4);
  out[0] = '\0';
  if (total >= kFileNameSize) return false;
  std::memcpy(out, given, len);
  // The memcpy above copies no NUL, so this call must run even with an empty suffix: it ends the
  // string.
  std::strcpy(out + len, has_extension ? "" : ".qvr");
  return true;
}

bool is_input_file_name(const char* name) {
  std::size_t len = std::strlen(name);
  return len > 4 && strcasecmp(name + len - 4, ".qvr") == 0;
}

const char* base_name(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) slash = std::strrchr(name, '\\');
  return slash == nullptr ? name : slash + 1;
}

bool form_asc_file_name(const char* output_name, const char* output_path,
                        char (&out)[kFileNameSize]) {
  std::string name;
  if (output_path != nullptr && output_path[0] != '\0') {
    name = output_path;
    name += base_name(output_name);
  } else {
    name = output_name;
  }
  // Only a "." of the file's own name starts its extension; one in a
  // directory name (data.v2/run) must not cut the path.
  std::size_t base = name.size() - std::strlen(base_name(name.c_str()));
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < base)
    name += ".asc";
  else
    name.replace(dot + 1, std::string::npos, "asc");
  out[0] = '\0';
  if (name.size() >= kFileNameSize) return false;
  std::memcpy(out, name.c_str(), name.size() + 1);
  return true;
}

void form_session_name(const char* given, char (&out)[30]) {
  const char* part = given;
  for (const char* p = given; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') part = p + 1;
  // The cut comes before the four characters are dropped, so a 40-character name keeps 25 and
  // loses letters besides its extension.
  std::size_t len = strnlen(part, 29);
  std::size_t keep = len > 4 ? len - 4 : 0;
  std::memcpy(out, part, keep);
  out[keep] = '\0';
}

}  // namespace qvr2asc
