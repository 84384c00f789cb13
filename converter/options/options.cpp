// Command-line options of the converter.
//
// Matching is deliberately loose, as users of the converter have always typed
// it: most options are told apart by their second character alone, some by a
// few characters after it, a fixed set by their whole name without regard to
// case.  Unknown options are ignored without a message.
#include "options.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "options_setup.h"
#include "qvr_records.h"
#include "usage.h"

namespace qvr2asc {

OPTIONS OptionsStore::options_;
int OptionsStore::quiet_ = 0;
char OptionsStore::missing_string_[kMissingStringSize] = "   .";

OPTIONS& mutable_options() { return OptionsStore::options_; }
int& mutable_quiet() { return OptionsStore::quiet_; }
char (&mutable_missing_string())[kMissingStringSize] {
  return OptionsStore::missing_string_;
}

namespace {

// What the command line set: only the parser below and the tests' set-up
// change it; everything else reads the const views.
OPTIONS& stored_options = mutable_options();
int& stored_quiet = mutable_quiet();
char (&stored_missing_string)[kMissingStringSize] = mutable_missing_string();

}  // namespace

void init_options() {
  stored_options = OPTIONS{};
  stored_options.output_events = 1;
  stored_options.output_messages = 1;
  stored_options.default_rx = MISSING_VALUE;
  stored_options.default_ry = MISSING_VALUE;
  stored_options.output_eye_events = 1;
  stored_options.no_headers = 1;
  stored_options.preferred_sample_type = 192;
  stored_options.output_flags = 1;
  stored_options.output_left = 1;
  stored_options.output_right = 1;
  stored_options.output_samples = 1;
  stored_options.output_start_events = 1;
  stored_options.consistency_mode = 2;
  stored_options.output_target = 1;
  stored_options.simulation_screen_distance = 700;
  stored_options.simulation_screen_distance_bot = 760;
  stored_options.screen_phys_l = -200;
  stored_options.screen_phys_t = 150;
  stored_options.screen_phys_r = 200;
  stored_options.screen_phys_b = -150;
  stored_options.screen_pixel_l = 0;
  stored_options.screen_pixel_t = 0;
  stored_options.screen_pixel_r = 1023;
  stored_options.screen_pixel_b = 767;
  stored_quiet = 0;
  std::strcpy(stored_missing_string, "   .");
}

namespace {

enum class Outcome { kRead, kFailed };

// The arguments being read and the position of the current one.
struct ArgCursor {
  int argc;
  char** argv;
  int i;

  const char* arg() const { return argv[i]; }
  // Lower-case character n of the argument (0 = the "-"); NUL past its end.
  char c(size_t n) const {
    const char* a = argv[i];
    return std::strlen(a) > n ? static_cast<char>(std::tolower(
                                    static_cast<unsigned char>(a[n])))
                              : '\0';
  }
  bool is(const char* whole) const { return strcasecmp(argv[i], whole) == 0; }
  int remaining() const { return argc - 1 - i; }
  // Consumes the next argument as a value; null when none follows.
  const char* take() { return remaining() > 0 ? argv[++i] : nullptr; }
};

// The header of every .asc file repeats the options.  The buffer holds 511
// characters: an option that does not fit whole is left out, and so is every
// later one, so the header never shows a cut or reordered command line:
// `arguments_full` says that one was left out.
void record_argument(const char* arg, bool& arguments_full) {
  size_t used = std::strlen(stored_options.arguments_used);
  size_t need = std::strlen(arg) + 1;
  if (arguments_full || used + need > kArgumentsUsedSize - 1) {
    arguments_full = true;
    return;
  }
  std::memcpy(stored_options.arguments_used + used, arg, need - 1);
  stored_options.arguments_used[used + need - 1] = ' ';
  stored_options.arguments_used[used + need] = '\0';
}

// "-e", "-s", "-l" and "-r" switch between one of a pair and both: given
// twice in either order they restore both.
void choose_one_of(int& keep, int& other) {
  if (keep) {
    other = 0;
  } else {
    keep = 1;
    other = 1;
  }
}

// "-DEFRES"/"-SETRES": two resolutions, both between 0.01 and 100000, else
// the option has no effect.  A lone trailing value is consumed and ignored.
void default_resolution(ArgCursor& a, bool fixed) {
  if (a.remaining() < 2) {
    a.take();
    return;
  }
  float xr = static_cast<float>(std::strtod(a.take(), nullptr));
  float yr = static_cast<float>(std::strtod(a.take(), nullptr));
  if (xr >= 0.01f && xr <= 100000.0f && yr >= 0.01f && yr <= 100000.0f) {
    stored_options.default_rx = xr;
    stored_options.default_ry = yr;
    if (fixed) stored_options.fixed_resolution = 1;
  }
}

// "-SEPRES d,dbot,l,t,r,b,pl,pt,pr,pb": the numbers read before a mismatch
// are kept; the set-up is in force only when all ten were read and are
// numbers ("nan" and "inf" scan as floats but describe no screen).
void physical_setup(ArgCursor& a) {
  const char* v = a.take();
  if (v == nullptr) return;
  int n = std::sscanf(
      v, "%f,%f,%f,%f,%f,%f,%f,%f,%f,%f",
      &stored_options.simulation_screen_distance,
      &stored_options.simulation_screen_distance_bot,
      &stored_options.screen_phys_l, &stored_options.screen_phys_t,
      &stored_options.screen_phys_r, &stored_options.screen_phys_b,
      &stored_options.screen_pixel_l, &stored_options.screen_pixel_t,
      &stored_options.screen_pixel_r, &stored_options.screen_pixel_b);
  const float values[] = {stored_options.simulation_screen_distance,
                          stored_options.simulation_screen_distance_bot,
                          stored_options.screen_phys_l,
                          stored_options.screen_phys_t,
                          stored_options.screen_phys_r,
                          stored_options.screen_phys_b,
                          stored_options.screen_pixel_l,
                          stored_options.screen_pixel_t,
                          stored_options.screen_pixel_r,
                          stored_options.screen_pixel_b};
  if (n == 10 && std::all_of(std::begin(values), std::end(values),
                             [](float v) { return std::isfinite(v); }))
    stored_options.physical_setup_state = 1;
}

void missing_text(ArgCursor& a) {
  const char* v = a.take();
  if (v == nullptr) return;
  std::snprintf(stored_missing_string, sizeof stored_missing_string, "%7.7s",
                v);
  std::printf("Command line option: -miss, using missing value=%s\n",
              missing_string);
}

// Texts of 255 characters fit their buffers; a longer one is refused rather
// than cut, because a cut filter would silently match other messages and a
// cut debug file name would write somewhere the user did not ask for.
bool fits_option_text(const char* v, const char* option) {
  if (std::strlen(v) < kOptionTextSize) return true;
  std::printf("Command line option %s: text longer than %d characters \n",
              option, kOptionTextSize - 1);
  return false;
}

Outcome filter_text(ArgCursor& a) {
  const char* v = a.take();
  if (v == nullptr) {
    std::printf("Command line option fout: -mising search text \n");
    return Outcome::kFailed;
  }
  if (stored_options.filter_count >= kMaxFilterTexts) {
    std::printf("Reached the maximum number of filter out texts of 10 \n");
    return Outcome::kFailed;
  }
  if (!fits_option_text(v, "fout")) return Outcome::kFailed;
  std::strcpy(stored_options.filter_texts[stored_options.filter_count++], v);
  return Outcome::kRead;
}

Outcome extra_decimals(ArgCursor& a) {
  const char* v = a.take();
  if (v == nullptr) {
    std::printf(
        "Command line option -fp: -mising number of decimals -fp "
        "<number of additional decimals> \n");
    return Outcome::kFailed;
  }
  long n = std::strtol(v, nullptr, 10);
  int given = n > INT_MAX   ? INT_MAX
              : n < INT_MIN ? INT_MIN
                            : static_cast<int>(n);
  if (given <= 0) {
    std::printf("Command line option -fp given %d.. using 1  \n", given);
    stored_options.extra_precision = 1;
  } else if (given > 5) {
    std::printf("Command line option -fp given %d.. using 5  \n", given);
    stored_options.extra_precision = 5;
  } else {
    stored_options.extra_precision = given;
  }
  return Outcome::kRead;
}

Outcome debug_log(ArgCursor& a) {
  const char* v = a.take();
  if (v == nullptr) {
    std::printf("Command line option debug: -mising file name \n");
    return Outcome::kFailed;
  }
  if (!fits_option_text(v, "debug")) return Outcome::kFailed;
  stored_options.debug_log = 1;
  std::strcpy(stored_options.debug_file_name, v);
  return Outcome::kRead;
}

Outcome output_directory(ArgCursor& a) {
  const char* v = a.take();
  if (v == nullptr) {
    print_usage(a.argv[0]);
    return Outcome::kFailed;
  }
  std::string path = v;
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  if (path.empty() || path.back() != '/') path += '/';
  stored_options.output_path = path;
  return Outcome::kRead;
}

Outcome log_file(ArgCursor& a) {
  const char* v = a.take();
  if (v != nullptr) {
    std::printf("Command line option: -d, using log file %s\n", v);
  }
  return Outcome::kRead;
}

Outcome reparse(ArgCursor&) {
  std::printf("Command line option -reparse is disabled!!!\n");
  return Outcome::kFailed;
}

Outcome events(ArgCursor&) {
  choose_one_of(stored_options.output_events, stored_options.output_samples);
  return Outcome::kRead;
}
Outcome samples(ArgCursor&) {
  choose_one_of(stored_options.output_samples, stored_options.output_events);
  return Outcome::kRead;
}
Outcome left(ArgCursor&) {
  choose_one_of(stored_options.output_left, stored_options.output_right);
  return Outcome::kRead;
}
Outcome right(ArgCursor&) {
  choose_one_of(stored_options.output_right, stored_options.output_left);
  return Outcome::kRead;
}
Outcome quiet_mode(ArgCursor&) {
  stored_quiet = 1;
  return Outcome::kRead;
}
Outcome defres(ArgCursor& a) {
  default_resolution(a, false);
  return Outcome::kRead;
}
Outcome setres(ArgCursor& a) {
  default_resolution(a, true);
  return Outcome::kRead;
}
Outcome sepres(ArgCursor& a) {
  physical_setup(a);
  return Outcome::kRead;
}
Outcome missing(ArgCursor& a) {
  missing_text(a);
  return Outcome::kRead;
}

// How a row of the option table is told apart from the other options of
// its letter.
enum class Match : uint8_t {
  kAny,       // any argument of the letter ("otherwise")
  kExact,     // the whole argument, without regard to case
  kFrom3,     // the argument goes on after its letter with these characters
  kTwoChars,  // the letter alone ("-s", "-v")
};

struct Setting {
  int OPTIONS::*field;
  int value;
};

// One row: the option's letter (its second character, in lower case), how
// it matches, the fields it sets and, for the options with values or a rule
// of their own, the function that reads it.
struct OptionRow {
  char letter;
  Match match;
  const char* text;  // kExact: the whole option; kFrom3: its characters
  Setting set[2];
  Outcome (*read)(ArgCursor&);
};

constexpr Setting to(int OPTIONS::*field, int value) { return {field, value}; }

// The options, in the order of the command-line reference.  Within a letter
// the first row that matches wins; an argument that no row matches (j, k, w,
// a non-letter, or -gx, -ox, -ux, -sx) is ignored.
constexpr OptionRow kOptionRows[] = {
    {'a', Match::kAny, "", {to(&OPTIONS::output_average, 1)}, nullptr},
    {'b', Match::kAny, "", {to(&OPTIONS::output_buttons, 1)}, nullptr},
    {'c', Match::kFrom3, "l", {to(&OPTIONS::raw_pupil_cr, 1)}, nullptr},
    {'c',
     Match::kAny,
     "",
     {to(&OPTIONS::consistency_mode, 1), to(&OPTIONS::verbose, 1)},
     nullptr},
    {'d', Match::kExact, "-DEBUG", {}, debug_log},
    {'d', Match::kExact, "-DEFRES", {}, defres},
    {'d', Match::kAny, "", {}, log_file},
    {'e', Match::kFrom3, "h", {to(&OPTIONS::no_headers, 0)}, nullptr},
    {'e', Match::kAny, "", {}, events},
    {'f', Match::kExact, "-ftime", {to(&OPTIONS::float_time, 1)}, nullptr},
    {'f', Match::kExact, "-failsafe", {to(&OPTIONS::failsafe, 1)}, nullptr},
    {'f', Match::kExact, "-fout", {}, filter_text},
    {'f', Match::kExact, "-fp", {}, extra_decimals},
    {'f',
     Match::kAny,
     "",
     {to(&OPTIONS::output_velocity, 1), to(&OPTIONS::fast_velocity, 1)},
     nullptr},
    {'g', Match::kExact, "-geom", {to(&OPTIONS::geom_messages, 1)}, nullptr},
    {'g',
     Match::kExact,
     "-gazemap",
     {to(&OPTIONS::display_mapping, 1)},
     nullptr},
    {'g',
     Match::kExact,
     "-g3DScr",
     {to(&OPTIONS::gaze_3d_output, 1), to(&OPTIONS::gaze_3d_screen, 1)},
     nullptr},
    {'g',
     Match::kExact,
     "-g3DEye",
     {to(&OPTIONS::gaze_3d_output, 1), to(&OPTIONS::gaze_3d_eye, 1)},
     nullptr},
    {'h', Match::kExact, "-hr", {to(&OPTIONS::head_resolution, 1)}, nullptr},
    {'h', Match::kAny, "", {to(&OPTIONS::head_data_mode, 1)}, nullptr},
    {'i', Match::kExact, "-INPUT", {to(&OPTIONS::output_input, 1)}, nullptr},
    {'i', Match::kAny, "", {to(&OPTIONS::video_frames, 1)}, nullptr},
    {'l',
     Match::kExact,
     "-logmsg",
     {to(&OPTIONS::load_message_log, 1)},
     nullptr},
    {'l', Match::kAny, "", {}, left},
    {'m', Match::kAny, "", {}, missing},
    {'n',
     Match::kFrom3,
     "eye",
     {to(&OPTIONS::output_eye_events, 0), to(&OPTIONS::output_samples, 0)},
     nullptr},
    {'n', Match::kFrom3, "ed", {to(&OPTIONS::no_extended_data, 1)}, nullptr},
    {'n', Match::kFrom3, "e", {to(&OPTIONS::output_events, 0)}, nullptr},
    {'n', Match::kFrom3, "f", {to(&OPTIONS::output_flags, 0)}, nullptr},
    {'n', Match::kFrom3, "ht", {to(&OPTIONS::no_head_tracking, 1)}, nullptr},
    {'n', Match::kFrom3, "l", {to(&OPTIONS::output_left, 0)}, nullptr},
    {'n', Match::kFrom3, "m", {to(&OPTIONS::output_messages, 0)}, nullptr},
    {'n', Match::kFrom3, "pa", {to(&OPTIONS::no_pupil_check, 1)}, nullptr},
    {'n', Match::kFrom3, "r", {to(&OPTIONS::output_right, 0)}, nullptr},
    {'n', Match::kFrom3, "st", {to(&OPTIONS::output_start_events, 0)}, nullptr},
    {'n', Match::kFrom3, "s", {to(&OPTIONS::output_samples, 0)}, nullptr},
    {'n', Match::kFrom3, "ti", {to(&OPTIONS::no_time_check, 1)}, nullptr},
    {'n', Match::kFrom3, "t", {to(&OPTIONS::output_target, 0)}, nullptr},
    {'n', Match::kFrom3, "v", {to(&OPTIONS::hide_viewer_commands, 1)}, nullptr},
    {'o', Match::kExact, "-o", {to(&OPTIONS::message_offset, 1)}, nullptr},
    {'p', Match::kExact, "-pe", {to(&OPTIONS::pupil_ellipse, 1)}, nullptr},
    {'p', Match::kAny, "", {}, output_directory},
    {'q', Match::kAny, "", {}, quiet_mode},
    {'r', Match::kExact, "-reparse", {}, reparse},
    {'r', Match::kFrom3, "es", {to(&OPTIONS::output_resolution, 1)}, nullptr},
    {'r', Match::kAny, "", {}, right},
    {'s',
     Match::kExact,
     "-sfhmf",
     {to(&OPTIONS::full_head_marker_flags, 1)},
     nullptr},
    {'s',
     Match::kExact,
     "-SCENECAM",
     {to(&OPTIONS::display_mapping, 1), to(&OPTIONS::video_frames, 1)},
     nullptr},
    {'s', Match::kExact, "-SETRES", {}, setres},
    {'s', Match::kExact, "-SEPRES", {}, sepres},
    {'s', Match::kTwoChars, "", {}, samples},
    {'s',
     Match::kFrom3,
     "g",
     {to(&OPTIONS::preferred_sample_type, 192)},
     nullptr},
    {'s',
     Match::kFrom3,
     "h",
     {to(&OPTIONS::preferred_sample_type, 128)},
     nullptr},
    {'s',
     Match::kFrom3,
     "p",
     {to(&OPTIONS::preferred_sample_type, 64)},
     nullptr},
    {'t', Match::kAny, "", {to(&OPTIONS::use_tabs, 1)}, nullptr},
    {'u', Match::kExact, "-UTF8", {to(&OPTIONS::utf8, 1)}, nullptr},
    {'v', Match::kTwoChars, "", {to(&OPTIONS::verbose, 1)}, nullptr},
    {'v', Match::kAny, "", {to(&OPTIONS::output_velocity, 1)}, nullptr},
    {'x', Match::kAny, "", {to(&OPTIONS::output_resolution, 1)}, nullptr},
    {'y', Match::kAny, "", {to(&OPTIONS::overwrite, 1)}, nullptr},
    {'z', Match::kAny, "", {to(&OPTIONS::consistency_mode, 0)}, nullptr},
};

bool matches(const OptionRow& row, const ArgCursor& a) {
  switch (row.match) {
    case Match::kAny:
      return true;
    case Match::kExact:
      return a.is(row.text);
    case Match::kTwoChars:
      return a.c(2) == '\0';
    case Match::kFrom3:
      for (size_t i = 0; row.text[i] != '\0'; ++i)
        if (a.c(2 + i) != row.text[i]) return false;
      return true;
  }
  return false;
}

// Reads the option at the cursor, consuming its values.
Outcome read_option(ArgCursor& a) {
  const char letter = a.c(1);
  for (const OptionRow& row : kOptionRows) {
    if (row.letter != letter || !matches(row, a)) continue;
    for (const Setting& s : row.set)
      if (s.field != nullptr) stored_options.*s.field = s.value;
    return row.read != nullptr ? row.read(a) : Outcome::kRead;
  }
  return Outcome::kRead;
}

}  // namespace

int parse_options(int argc, char* argv[],
                  std::vector<const char*>& file_names) {
  bool arguments_full = false;
  ArgCursor a{argc, argv, 1};
  for (; a.i < argc; ++a.i) {
    if (a.arg()[0] != '-') {
      file_names.push_back(a.arg());
      continue;
    }
    record_argument(a.arg(), arguments_full);
    if (read_option(a) == Outcome::kFailed) return 0;
  }
  return 1;
}

}  // namespace qvr2asc
