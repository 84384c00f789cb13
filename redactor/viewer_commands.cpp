#include "viewer_commands.h"

#include "run_failure.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// One compiled expression, matched anchored at the start of a UTF-8 text.
// \s, \d and \w follow Unicode (UCP), as users of the viewer expect of numbers
// typed in any script.
class AnchoredRegex {
 public:
  explicit AnchoredRegex(std::string_view pattern) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    re_.reset(pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
        PCRE2_UTF | PCRE2_UCP | PCRE2_DOTALL | PCRE2_ANCHORED, &code, &offset,
        nullptr));
    if (!re_) throw std::logic_error("viewer command pattern does not compile");
    data_.reset(pcre2_match_data_create_from_pattern(re_.get(), nullptr));
  }

  // Length of the match at the start of text, or nothing.  Group 1, when
  // asked for, is returned through group1.
  std::optional<size_t> match(std::string_view text,
                              std::string_view* group1 = nullptr) const {
    int rc = pcre2_match(re_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                         text.size(), 0, 0, data_.get(), nullptr);
    if (rc < 0) return std::nullopt;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_.get());
    if (group1 && rc > 1 && ov[2] != PCRE2_UNSET)
      *group1 = text.substr(ov[2], ov[3] - ov[2]);
    return ov[1];
  }

 private:
  struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
  };
  struct DataFree {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
  };
  std::unique_ptr<pcre2_code, CodeFree> re_;
  std::unique_ptr<pcre2_match_data, DataFree> data_;
};

// Commands whose name alone is kept.
constexpr std::array<std::string_view, 8> kBareNames = {
    "TRIALID",        "TRIAL_RESULT", "TRIAL_VAR_LABELS", "V_TRIAL_GROUPING",
    "TRIAL_VAR_DATA", "TRIAL_VAR",    "DRAW_LIST",        "TARGET_POS",
};

// Commands with fixed arguments, and the shape those arguments take.  The
// shape is matched from the start of the text, "!V " included where the
// viewer writes it.
struct Shape {
  std::string_view name;
  std::string_view pattern;
};
constexpr std::string_view kCoords =
    R"((DISPLAY|GAZE)_COORDS(\s+\d+(\.\d+)?){4})";
constexpr std::string_view kDraw =
    R"(!V (DRAWLINE|DRAWBOX|FILLBOX)(\s+\d+){7})";
constexpr std::string_view kIarea =
    R"(!V IAREA(\s+[+-]?\d+(\s+[+-]?\d+(\s+INTPL)?)?)?\s+)"
    R"(((RECTANGLE|ELLIPSE)(\s+\d+){5}|FREEHAND\s+\d+(\s+\d+,\d+)+|FILE))";
constexpr std::string_view kReaction =
    R"((V_RT|!V V_CRT)\s+(BUTTON|FIXATION|SACCADE|MESSAGE|FILE))";
constexpr std::array<Shape, 12> kShapes = {{
    {"DISPLAY_COORDS", kCoords},
    {"GAZE_COORDS", kCoords},
    {"IMGLOAD", R"(!V IMGLOAD\s+(FILL|TOP_LEFT|CENTER))"},
    {"CLEAR", R"(!V CLEAR(\s+\d+){3})"},
    {"DRAWLINE", kDraw},
    {"DRAWBOX", kDraw},
    {"FILLBOX", kDraw},
    {"FIXPOINT", R"(!V FIXPOINT(\s+\d+){10})"},
    {"VFRAME", R"(!V VFRAME(\s+\d+){3})"},
    {"IAREA", kIarea},
    {"V_RT", kReaction},
    {"V_CRT", kReaction},
}};

// The shape of a command: optional "!V ", a name, one space, and at least one
// further character.  The shaped regexes end in an optional space, which the
// kept prefix takes along.
const AnchoredRegex& commandHead() {
  static const AnchoredRegex re(R"((?:!V )?(\w+) .)");
  return re;
}

const AnchoredRegex& shapeFor(size_t i) {
  static const auto compiled = [] {
    std::array<std::unique_ptr<AnchoredRegex>, kShapes.size()> all;
    for (size_t k = 0; k < kShapes.size(); ++k)
      all[k] = std::make_unique<AnchoredRegex>(
          "(?:" + std::string(kShapes[k].pattern) + ") ?");
    return all;
  }();
  return *compiled[i];
}

}  // namespace

namespace redactor {

std::pair<std::string, std::string> split(std::string_view text) {
  std::string_view name;
  if (!commandHead().match(text, &name))
    return {std::string(), std::string(text)};

  for (std::string_view bare : kBareNames) {
    if (name == bare) {
      // Optional "!V ", the name and its one space.
      size_t keep =
          static_cast<size_t>(name.data() - text.data()) + name.size() + 1;
      return {std::string(text.substr(0, keep)),
              std::string(text.substr(keep))};
    }
  }
  for (size_t i = 0; i < kShapes.size(); ++i) {
    if (name != kShapes[i].name) continue;
    std::optional<size_t> keep = shapeFor(i).match(text);
    if (!keep)
      throw RunFailure("Unexpected regex match failure: " + std::string(text));
    return {std::string(text.substr(0, *keep)),
            std::string(text.substr(*keep))};
  }
  return {std::string(), std::string(text)};
}

}  // namespace redactor
