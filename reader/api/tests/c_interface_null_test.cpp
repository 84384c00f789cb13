// Every function of the C interface called with a null handle, and with
// null pointer arguments beside an open one, gives its failure value and
// logs nothing.  The public headers are read to make sure the table names
// every function they declare.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "qvr.h"
#include "qvr_velocity_use.h"
#include "test_support.h"

namespace qvr {

namespace {

using coretest::LogCapture;

// A result as a number to compare: a pointer counts 0 when null.
template <typename T>
double result(T v) {
  if constexpr (std::is_pointer_v<T>)
    return v == nullptr ? 0 : 1;
  else
    return static_cast<double>(v);
}

struct Call {
  const char* name;
  std::function<double()> run;
  double failed;
};

// The function's name as written, so that the table can be held against
// the headers.
#define CALL(failed, fn, ...)                            \
  Call {                                                 \
#fn, [&] { return result(fn(__VA_ARGS__)); }, failed \
  }

// Functions that take no pointer at all, so have nothing to check.
const std::set<std::string> kNoPointers = {"qvr_get_version",
                                           "qvr_compute_physical_setup",
                                           "qvr_set_log_function", "print_log"};

std::set<std::string> declaredFunctions() {
  std::set<std::string> names;
  // A declaration starts a line with its result type; comments do not.
  const std::regex declaration(R"(^(?:const )?\w+\**\s+\**(\w+)\()");
  for (const char* header : {"qvr.h", "qvr_velocity_use.h"}) {
    std::ifstream in(std::string(QVR_PUBLIC_INCLUDE_DIR) + "/" + header);
    EXPECT_TRUE(in) << header;
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, declaration)) names.insert(m[1]);
  }
  EXPECT_GT(names.size(), 50u);  // the pattern still finds them
  return names;
}

TEST(CInterfaceNull, EveryFunctionRefusesANullHandle) {
  QVRFILE* const ef = nullptr;
  BOOKMARK bm{};
  TRIAL trial{};
  char text[8] = "keep";
  char start[] = "TRIALID", end[] = "TRIAL_END";
  FSAMPLE s = qvrw::blank_sample(1000, SAMPLE_LEFT);
  float f2[2] = {7, 7};
  UINT32 u2[2] = {7, 7};
  double rx = 7, ry = 7;
  const std::vector<Call> calls = {
      CALL(0, qvr_close_file, ef),
      CALL(-1, qvr_set_velocity_use, ef, QVR_VELOCITY_ALL),
      CALL(-1, qvr_get_next_data, ef),
      CALL(0, qvr_get_float_data, ef),
      CALL(0, qvr_get_sample_close_to_time, ef, 1000),
      CALL(0, qvr_get_event_data, ef),
      CALL(0, qvr_get_sample_data, ef),
      CALL(0, qvr_get_recording_data, ef),
      CALL(-1, qvr_get_element_count, ef),
      CALL(-1, qvr_get_sample_count, ef),
      CALL(-1, qvr_get_read_status, ef),
      CALL(-1, qvr_get_preamble_text_length, ef),
      CALL(-1, qvr_get_preamble_text, ef, text, sizeof text),
      CALL(-1, qvr_get_revision, ef),
      CALL(-1, qvr_get_vorsan_revision, ef),
      CALL(-1, qvr_set_trial_identifier, ef, start, end),
      CALL(0, qvr_get_start_trial_identifier, ef),
      CALL(0, qvr_get_end_trial_identifier, ef),
      CALL(-1, qvr_get_trial_count, ef),
      CALL(-1, qvr_jump_to_trial, ef, 0),
      CALL(-1, qvr_get_trial_header, ef, &trial),
      CALL(-1, qvr_goto_previous_trial, ef),
      CALL(-1, qvr_goto_next_trial, ef),
      CALL(-1, qvr_goto_trial_with_start_time, ef, 1000),
      CALL(-1, qvr_goto_trial_with_end_time, ef, 1000),
      CALL(-1, qvr_set_bookmark, ef, &bm),
      CALL(-1, qvr_free_bookmark, ef, &bm),
      CALL(-1, qvr_goto_bookmark, ef, &bm),
      CALL(-1, qvr_goto_next_bookmark, ef),
      CALL(-1, qvr_goto_previous_bookmark, ef),
      CALL(-1, qvr_get_sample_interval, ef),
      CALL(0, qvr_get_sample_interval_ex, ef),
      CALL(0, qvr_get_sample_per_second, ef),
      CALL(-1, get_filter_level_for_sample, ef),
      CALL(-1, qvr_get_element_index, ef),
      CALL(0, qvr_get_input_data_availibity, ef),
      // Those without a handle, with their pointer null.
      CALL(0, qvr_open_file, nullptr, 0, 1, 1, nullptr),
      CALL(0, qvr_open_file_ex, nullptr, 0, 1, 1, nullptr, nullptr),
      CALL(0, qvr_set_extra_message_file, nullptr),  // the default name
      CALL(0, qvr_get_event, nullptr),
      CALL(0, qvr_get_sample, nullptr),
      CALL(0, qvr_get_recording, nullptr),
      CALL(-1, qvr_calculate_ppd, 1023, 767, nullptr, 0, &rx, &ry),
      // The raw values work without a handle but not without a sample.
      CALL(0, qvr_get_uncorrected_pupil_area, ef, nullptr, 0),
      CALL(-1, qvr_get_uncorrected_raw_pupil, ef, nullptr, 0, f2),
      CALL(0, qvr_get_uncorrected_cr_area, ef, nullptr, 0),
      CALL(-1, qvr_get_uncorrected_raw_cr, ef, nullptr, 0, f2),
      CALL(0, qvr_get_uncorrected_cr2_area, ef, nullptr, 0),
      CALL(-1, qvr_get_uncorrected_raw_cr2, ef, nullptr, 0, f2),
      CALL(-1, qvr_get_pupil_dimension, ef, nullptr, 0, u2),
      CALL(-1, qvr_get_cr_dimension, ef, nullptr, u2),
      CALL(-1, qvr_get_window_position, ef, nullptr, u2),
      CALL(-1, qvr_get_pupil_cr, ef, nullptr, 0, f2),
      // ... and with a sample: the defaults of no recording.
      CALL(0, qvr_get_window_position, ef, &s, u2),
  };
  {
    LogCapture log;  // the openings log that they cannot open ""
    for (const Call& c : calls) EXPECT_EQ(c.run(), c.failed) << c.name;
    for (const std::string& line : LogCapture::lines())
      EXPECT_NE(line.find("ould not be opened"), std::string::npos) << line;
  }
  EXPECT_STREQ(text, "keep");
  EXPECT_EQ(u2[0], 88u);  // 176 / 2: the window position of the last call
  EXPECT_EQ(rx, 7.0);
  EXPECT_EQ(f2[0], 7.0f);

  std::set<std::string> called(kNoPointers);
  for (const Call& c : calls) called.insert(c.name);
  for (const std::string& name : declaredFunctions())
    EXPECT_EQ(called.count(name), 1u) << name << " is missing from the table";
}

// With an open file, a null pointer argument that the function needs gives
// the failure value; one it documents as allowed does not.
TEST(CInterfaceNull, NullArgumentsBesideAnOpenFile) {
  auto w = coretest::mxWriter();
  w.start_block(coretest::block(1000, 1000));
  for (uint32_t t = 1000; t < 1010; ++t) w.sample(coretest::gazeSample(t));
  w.end_block(1010);
  w.end_tag();
  coretest::TempFile file(w.bytes());
  int rv = -5;
  QVRFILE* ef = qvr_open_file(file.c_str(), 0, 1, 1, &rv);
  ASSERT_NE(ef, nullptr);
  ASSERT_EQ(qvr_get_next_data(ef), ITEM_RECORDING);
  FSAMPLE s = qvrw::blank_sample(1000, SAMPLE_LEFT);
  const std::vector<Call> calls = {
      CALL(-1, qvr_set_bookmark, ef, nullptr),
      CALL(-1, qvr_free_bookmark, ef, nullptr),
      CALL(-1, qvr_goto_bookmark, ef, nullptr),
      CALL(-1, qvr_get_trial_header, ef, nullptr),
      CALL(0, qvr_get_preamble_text, ef, nullptr, 10),
      CALL(-1, qvr_get_uncorrected_raw_pupil, ef, &s, 0, nullptr),
      CALL(-1, qvr_get_pupil_dimension, ef, &s, 0, nullptr),
      CALL(-1, qvr_get_window_position, ef, &s, nullptr),
      CALL(-1, qvr_get_pupil_cr, ef, &s, 0, nullptr),
      CALL(-1, qvr_calculate_ppd, 1023, 767, &s, 0, nullptr, nullptr),
  };
  {
    LogCapture log;
    for (const Call& c : calls) EXPECT_EQ(c.run(), c.failed) << c.name;
    EXPECT_EQ(LogCapture::all(), "");
  }
  EXPECT_EQ(qvr_get_element_index(ef), 1);  // nothing moved
  EXPECT_EQ(qvr_close_file(ef), 0);
}

}  // namespace

}  // namespace qvr
