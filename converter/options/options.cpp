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

#include "qvr_records.h"
#include "usage.h"

OPTIONS options;
int quiet = 0;
char missing_string[kMissingStringSize] = "   .";

void init_options() {
  options = OPTIONS{};
  options.output_events = 1;
  options.event_position_type = 192;
  options.output_messages = 1;
  options.default_rx = MISSING_VALUE;
  options.default_ry = MISSING_VALUE;
  options.output_eye_events = 1;
  options.sample_type = 192;
  options.no_headers = 1;
  options.preferred_sample_type = 192;
  options.output_flags = 1;
  options.output_left = 1;
  options.output_right = 1;
  options.output_samples = 1;
  options.output_start_events = 1;
  options.consistency_mode = 2;
  options.output_target = 1;
  options.raw_sample_mode = -1;
  options.simulation_screen_distance = 700;
  options.simulation_screen_distance_bot = 760;
  options.screen_phys_l = -200;
  options.screen_phys_t = 150;
  options.screen_phys_r = 200;
  options.screen_phys_b = -150;
  options.screen_pixel_l = 0;
  options.screen_pixel_t = 0;
  options.screen_pixel_r = 1023;
  options.screen_pixel_b = 767;
  quiet = 0;
  std::strcpy(missing_string, "   .");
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
// later one, so the header never shows a cut or reordered command line.
bool arguments_full = false;

void record_argument(const char* arg) {
  size_t used = std::strlen(options.arguments_used);
  size_t need = std::strlen(arg) + 1;
  if (arguments_full || used + need > kArgumentsUsedSize - 1) {
    arguments_full = true;
    return;
  }
  std::memcpy(options.arguments_used + used, arg, need - 1);
  options.arguments_used[used + need - 1] = ' ';
  options.arguments_used[used + need] = '\0';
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
    options.default_rx = xr;
    options.default_ry = yr;
    if (fixed) options.fixed_resolution = 1;
  }
}

// "-SEPRES d,dbot,l,t,r,b,pl,pt,pr,pb": the numbers read before a mismatch
// are kept; the set-up is in force only when all ten were read and are
// numbers ("nan" and "inf" scan as floats but describe no screen).
void physical_setup(ArgCursor& a) {
  const char* v = a.take();
  if (v == nullptr) return;
  int n = std::sscanf(
      v, "%f,%f,%f,%f,%f,%f,%f,%f,%f,%f", &options.simulation_screen_distance,
      &options.simulation_screen_distance_bot, &options.screen_phys_l,
      &options.screen_phys_t, &options.screen_phys_r, &options.screen_phys_b,
      &options.screen_pixel_l, &options.screen_pixel_t, &options.screen_pixel_r,
      &options.screen_pixel_b);
  const float values[] = {options.simulation_screen_distance,
                          options.simulation_screen_distance_bot,
                          options.screen_phys_l,
                          options.screen_phys_t,
                          options.screen_phys_r,
                          options.screen_phys_b,
                          options.screen_pixel_l,
                          options.screen_pixel_t,
                          options.screen_pixel_r,
                          options.screen_pixel_b};
  if (n == 10 && std::all_of(std::begin(values), std::end(values),
                             [](float v) { return std::isfinite(v); }))
    options.physical_setup_state = 1;
}

void missing_text(ArgCursor& a) {
  const char* v = a.take();
  if (v == nullptr) return;
  std::snprintf(missing_string, sizeof missing_string, "%7.7s", v);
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
  if (options.filter_count >= kMaxFilterTexts) {
    std::printf("Reached the maximum number of filter out texts of 10 \n");
    return Outcome::kFailed;
  }
  if (!fits_option_text(v, "fout")) return Outcome::kFailed;
  std::strcpy(options.filter_texts[options.filter_count++], v);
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
    options.extra_precision = 1;
  } else if (given > 5) {
    std::printf("Command line option -fp given %d.. using 5  \n", given);
    options.extra_precision = 5;
  } else {
    options.extra_precision = given;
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
  options.debug_log = 1;
  std::strcpy(options.debug_file_name, v);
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
  options.output_path = path;
  return Outcome::kRead;
}

Outcome letter_d(ArgCursor& a) {
  if (a.is("-DEBUG")) return debug_log(a);
  if (a.is("-DEFRES")) {
    default_resolution(a, false);
    return Outcome::kRead;
  }
  const char* v = a.take();
  if (v != nullptr) {
    options.log_file_name = v;
    std::printf("Command line option: -d, using log file %s\n", v);
  }
  return Outcome::kRead;
}

Outcome letter_f(ArgCursor& a) {
  if (a.is("-ftime")) {
    options.float_time = 1;
  } else if (a.is("-failsafe")) {
    options.failsafe = 1;
  } else if (a.is("-fout")) {
    return filter_text(a);
  } else if (a.is("-fp")) {
    return extra_decimals(a);
  } else {
    options.output_velocity = 1;
    options.fast_velocity = 1;
  }
  return Outcome::kRead;
}

void letter_g(ArgCursor& a) {
  if (a.is("-geom")) {
    options.geom_messages = 1;
  } else if (a.is("-gazemap")) {
    options.display_mapping = 1;
  } else if (a.is("-g3DScr")) {
    options.gaze_3d_output = 1;
    options.gaze_3d_screen = 1;
  } else if (a.is("-g3DEye")) {
    options.gaze_3d_output = 1;
    options.gaze_3d_eye = 1;
  }
}

void letter_n(const ArgCursor& a) {
  char c3 = a.c(2), c4 = a.c(3), c5 = a.c(4);
  switch (c3) {
    case 'e':
      if (c4 == 'y' && c5 == 'e') {
        options.output_eye_events = 0;
        options.output_samples = 0;
      } else if (c4 == 'd') {
        options.no_extended_data = 1;
      } else {
        options.output_events = 0;
      }
      break;
    case 'f':
      options.output_flags = 0;
      break;
    case 'h':
      if (c4 == 't') options.no_head_tracking = 1;
      break;
    case 'l':
      options.output_left = 0;
      break;
    case 'm':
      options.output_messages = 0;
      break;
    case 'p':
      if (c4 == 'a') options.no_pupil_check = 1;
      break;
    case 'r':
      options.output_right = 0;
      break;
    case 's':
      if (c4 == 't')
        options.output_start_events = 0;
      else
        options.output_samples = 0;
      break;
    case 't':
      if (c4 == 'i')
        options.no_time_check = 1;
      else
        options.output_target = 0;
      break;
    case 'v':
      options.hide_viewer_commands = 1;
      break;
    default:
      break;
  }
}

Outcome letter_r(const ArgCursor& a) {
  if (a.is("-reparse")) {
    std::printf("Command line option -reparse is disabled!!!\n");
    return Outcome::kFailed;
  }
  if (a.c(2) == 'e' && a.c(3) == 's')
    options.output_resolution = 1;
  else
    choose_one_of(options.output_right, options.output_left);
  return Outcome::kRead;
}

void letter_s(ArgCursor& a) {
  if (a.is("-sfhmf")) {
    options.full_head_marker_flags = 1;
  } else if (a.is("-SCENECAM")) {
    options.display_mapping = 1;
    options.video_frames = 1;
  } else if (a.is("-SETRES")) {
    default_resolution(a, true);
  } else if (a.is("-SEPRES")) {
    physical_setup(a);
  } else if (a.c(2) == '\0') {
    choose_one_of(options.output_samples, options.output_events);
  } else if (a.c(2) == 'g') {
    options.preferred_sample_type = 192;
  } else if (a.c(2) == 'h') {
    options.preferred_sample_type = 128;
  } else if (a.c(2) == 'p') {
    options.preferred_sample_type = 64;
  }
}

// Reads the option at the cursor, consuming its values.
Outcome read_option(ArgCursor& a) {
  switch (a.c(1)) {
    case 'a':
      options.output_average = 1;
      break;
    case 'b':
      options.output_buttons = 1;
      break;
    case 'c':
      if (a.c(2) == 'l') {
        options.raw_pupil_cr = 1;
      } else {
        options.consistency_mode = 1;
        options.verbose = 1;
      }
      break;
    case 'd':
      return letter_d(a);
    case 'e':
      if (a.c(2) == 'h')
        options.no_headers = 0;
      else
        choose_one_of(options.output_events, options.output_samples);
      break;
    case 'f':
      return letter_f(a);
    case 'g':
      letter_g(a);
      break;
    case 'h':
      if (a.is("-hr"))
        options.head_resolution = 1;
      else
        options.head_data_mode = 1;
      break;
    case 'i':
      if (a.is("-INPUT"))
        options.output_input = 1;
      else
        options.video_frames = 1;
      break;
    case 'l':
      if (a.is("-logmsg"))
        options.load_message_log = 1;
      else
        choose_one_of(options.output_left, options.output_right);
      break;
    case 'm':
      missing_text(a);
      break;
    case 'n':
      letter_n(a);
      break;
    case 'o':
      if (a.is("-o")) options.message_offset = 1;
      break;
    case 'p':
      if (a.is("-pe")) {
        options.pupil_ellipse = 1;
        break;
      }
      return output_directory(a);
    case 'q':
      quiet = 1;
      break;
    case 'r':
      return letter_r(a);
    case 's':
      letter_s(a);
      break;
    case 't':
      options.use_tabs = 1;
      break;
    case 'u':
      if (a.is("-UTF8")) options.utf8 = 1;
      break;
    case 'v':
      if (a.c(2) == '\0')
        options.verbose = 1;
      else
        options.output_velocity = 1;
      break;
    case 'x':
      options.output_resolution = 1;
      break;
    case 'y':
      options.overwrite = 1;
      break;
    case 'z':
      options.consistency_mode = 0;
      break;
    default:
      break;  // not a letter, or j, k, w: ignored
  }
  return Outcome::kRead;
}

}  // namespace

int parse_options(int argc, char* argv[],
                  std::vector<const char*>& file_names) {
  arguments_full = false;
  ArgCursor a{argc, argv, 1};
  for (; a.i < argc; ++a.i) {
    if (a.arg()[0] != '-') {
      file_names.push_back(a.arg());
      continue;
    }
    record_argument(a.arg());
    if (read_option(a) == Outcome::kFailed) return 0;
  }
  return 1;
}
