// Recording block lines: START with its describing lines, the choice of the
// sample kind with its warning, and END with the average resolution.
#include "block_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "options.h"
#include "options_setup.h"
#include "writer_fixture.h"

namespace qvr2asc {

namespace {

// Each test builds one RECORDINGS record, hands it to print_block_start or print_recording, and
// compares the text caught in out and the values left in state. The record from block() is a
// started block at time 5000 with both eyes, samples and events; eye 1 is left, 2 right, 3 both,
// and record_type 1 is samples, 2 events, 3 both. Options are global and the conversion state
// belongs to the fixture, so a test that runs several cases calls SetUp() before each one.
// Warnings go to standard output instead of the captured file and are checked separately.
RECORDINGS block(byte eye = 3, byte record_type = 3) {
  RECORDINGS r{};
  r.time = 5000;
  r.sample_rate = 1000;
  r.state = 1;
  r.record_type = record_type;
  r.pupil_type = 0;
  r.recording_mode = 1;
  r.filter_type = 2;
  r.pos_type = 192;
  r.eye = eye;
  r.sflags = 0x8000 | 0x4000 | 0x0400 | 0x0800 | 0x0100;
  return r;
}

using BlockWriter = WriterTest;

void nothing(ConversionState&) {}

// One call of print_block_start: set_options runs first and may change both the global options and
// the state, then recording and revision are passed in. The expected text is the whole output, so
// a missing or an extra line fails the case.
struct StartCase {
  const char* name;
  std::function<void(ConversionState&)> set_options;
  RECORDINGS recording;
  int revision;
  const char* expected;
};

const char kHead[] = "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n";

// Takes the record by value and returns the changed copy, so a table entry can start from block()
// and name only the fields in which it differs.
RECORDINGS with(RECORDINGS r, const std::function<void(RECORDINGS&)>& f) {
  f(r);
  return r;
}

// Eyes, position kind, rate and the rest are checked per line, because START, EVENTS and SAMPLES
// depend on different options and fields. The rate is padded to seven characters: 250 gives "
// 250.00" and 1000 gives "1000.00".
TEST_F(BlockWriter, StartLines) {
  const std::string head = kHead;
  const StartCase cases[] = {
      {"binocular, samples and events, revision 2", nothing, block(), 2,
       "START\t5000 \tLEFT\tRIGHT\tSAMPLES\tEVENTS\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
       "SAMPLES\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"},
      {"revision 0: no tracking or filter", nothing,
       with(block(1), [](RECORDINGS& r) { r.sample_rate = 250; }), 0,
       "START\t5000 \tLEFT\tSAMPLES\tEVENTS\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRATE\t 250.00\n"
       "SAMPLES\tGAZE\tLEFT\tRATE\t 250.00\n"},
      {"right eye, pupil only, diameter, HREF events", nothing,
       with(block(2),
            [](RECORDINGS& r) {
              r.recording_mode = 0;
              r.pupil_type = 1;
              // The position kind 128 shows up only on the EVENTS line as HREF. The SAMPLES line
              // still says GAZE, because the kind of the samples is chosen separately from
              // pos_type.
              r.pos_type = 128;
              r.filter_type = 0;
            }),
       1,
       "START\t5000 \tRIGHT\tSAMPLES\tEVENTS\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tDIAMETER\n"
       "EVENTS\tHREF\tRIGHT\tRATE\t1000.00\tTRACKING\tP\tFILTER\t0\n"
       "SAMPLES\tGAZE\tRIGHT\tRATE\t1000.00\tTRACKING\tP\tFILTER\t0\n"},
      {"-ftime: START time with .0",
       [](ConversionState&) { mutable_options().float_time = 1; }, block(1, 2),
       1,
       "START\t5000.0 \tLEFT\tEVENTS\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"},
      {"-e: no SAMPLES line, START still names the samples",
       [](ConversionState&) { mutable_options().output_samples = 0; }, block(),
       1,
       "START\t5000 \tLEFT\tRIGHT\tSAMPLES\tEVENTS\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRIGHT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"},
      {"-neye -ns: no eyes on START, no EVENTS or SAMPLES line",
       [](ConversionState&) {
         // Both options are needed to lose the eyes on START: in the case before this one samples
         // alone are off and LEFT and RIGHT stay. SAMPLES and EVENTS remain on START because they
         // tell what was recorded, not what is written.
         mutable_options().output_eye_events = 0;
         mutable_options().output_samples = 0;
       },
       block(), 1,
       "START\t5000 \tSAMPLES\tEVENTS\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"},
      {"-l", [](ConversionState&) { mutable_options().output_right = 0; },
       block(), 1,
       "START\t5000 \tLEFT\tSAMPLES\tEVENTS\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"
       "SAMPLES\tGAZE\tLEFT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"},
      {"every SAMPLES option",
       [](ConversionState& state) {
         // The order of the columns matters: VEL, RES and HMARKER stand before RATE, while INPUT
         // and BUTTONS come after FILTER. With record_type 1 the EVENTS word is missing from START
         // but its tab stays, hence the line end "SAMPLES\t\n".
         mutable_options().output_velocity = 1;
         mutable_options().output_resolution = 1;
         mutable_options().output_input = 1;
         mutable_options().output_buttons = 1;
         // Head data modes differ in what else they need: mode 1 gives HMARKER here, mode 2 gives
         // HTARGET only when sflags has 0x0010, and mode 3 gives HPOSE at revision 2 but not at
         // revision 1.
         state.block.head_data_mode = 1;
       },
       block(3, 1), 1,
       "START\t5000 \tLEFT\tRIGHT\tSAMPLES\t\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
       "SAMPLES\tGAZE\tLEFT\tRIGHT\tVEL\tRES\tHMARKER\tRATE\t1000.00"
       "\tTRACKING\tCR\tFILTER\t2\tINPUT\tBUTTONS\n"},
      {"-res on the EVENTS line",
       [](ConversionState&) { mutable_options().output_resolution = 1; },
       block(1, 2), 1,
       "START\t5000 \tLEFT\tEVENTS\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
       "EVENTS\tGAZE\tLEFT\tRES\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"},
      {"head target data",
       [](ConversionState& state) { state.block.head_data_mode = 2; },
       with(block(1, 1), [](RECORDINGS& r) { r.sflags |= 0x0010; }), 1,
       "START\t5000 \tLEFT\tSAMPLES\t\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
       "SAMPLES\tGAZE\tLEFT\tHTARGET\tRATE\t1000."
       "00\tTRACKING\tCR\tFILTER\t2\n"},
      {"head target mode without head data",
       [](ConversionState& state) { state.block.head_data_mode = 2; },
       block(1, 1), 1,
       "START\t5000 \tLEFT\tSAMPLES\t\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
       "SAMPLES\tGAZE\tLEFT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"},
      {"head pose from revision 2",
       [](ConversionState& state) { state.block.head_data_mode = 3; },
       block(1, 1), 2,
       "START\t5000 \tLEFT\tSAMPLES\t\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
       "SAMPLES\tGAZE\tLEFT\tHPOSE\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"},
      {"head pose not before revision 2",
       [](ConversionState& state) { state.block.head_data_mode = 3; },
       block(1, 1), 1,
       "START\t5000 \tLEFT\tSAMPLES\t\n"
       "PRESCALER\t1\nVPRESCALER\t1\nPUPIL\tAREA\n"
       "SAMPLES\tGAZE\tLEFT\tRATE\t1000.00\tTRACKING\tCR\tFILTER\t2\n"},
      {"-s: nothing written",
       [](ConversionState&) { mutable_options().output_events = 0; }, block(),
       1, ""},
  };
  for (const StartCase& c : cases) {
    // Without this the options of one case would leak into the next; the -e case turns samples
    // off, and the -l case after it expects a SAMPLES line again.
    SetUp();
    c.set_options(state);
    print_block_start(state, c.recording, c.revision);
    EXPECT_EQ(out.take(), c.expected) << c.name;
    // Checked for the -s case too: the revision is stored even when no line is written.
    EXPECT_EQ(state.file.file_revision, c.revision) << c.name;
  }
}

TEST_F(BlockWriter, PositionKindsOfTheBlock) {
  // Starts from 7, a value that no block here uses, so the 64 found afterwards must have come from
  // pos_type.
  state.block.event_position_type = 7;
  RECORDINGS r = block();
  r.pos_type = 64;
  print_block_start(state, r, 1);
  EXPECT_EQ(state.block.event_position_type, 64);
  EXPECT_EQ(state.block.sample_type, 192);
  // Without event lines the event kind stays, the sample kind is chosen.
  mutable_options().output_events = 0;
  // The flags of block() offer this kind, so the preference is met: the sample kind becomes 128
  // although pos_type is 192.
  mutable_options().preferred_sample_type = 128;
  r.pos_type = 192;
  print_block_start(state, r, 3);
  EXPECT_EQ(state.block.event_position_type, 64);
  EXPECT_EQ(state.block.sample_type, 128);
  EXPECT_EQ(state.file.file_revision, 3);
}

// The two calls together must give exactly one warning. The first block lacks the preferred kind
// and falls back to HREF; the second declares no kinds and gets 192 again, so the choice is made
// anew for each block.
TEST_F(BlockWriter, WarningWhenPreferredKindMissing) {
  mutable_options().preferred_sample_type = 192;  // -sg
  mutable_options().output_events = 0;  // the warning does not depend on it
  mutable_quiet() = 1;                  // nor on -q
  RECORDINGS r = block();
  r.sflags = 0x8000 | 0x0800;  // HREF only
  testing::internal::CaptureStdout();
  print_block_start(state, r, 1);
  r.sflags = 0;  // no kinds declared: the preferred one, silently
  print_block_start(state, r, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\rWARNING: preferred sample type GAZE not available: using HREF "
            "data\n");
  EXPECT_EQ(state.block.sample_type, 192);
  // The quiet flag is global, so it is put back for the tests that follow.
  mutable_quiet() = 0;
}

TEST_F(BlockWriter, EndLine) {
  RECORDINGS r = block();
  // State 0 makes print_recording write END; block() sets 1, the value for a start.
  r.state = 0;
  r.time = 9000;
  print_recording(state, nullptr, &r);
  EXPECT_EQ(out.take(), "END\t9000 \tSAMPLES\tEVENTS\tRES\t   .\t   .\n");
  // The average is sum over count: 90 / 3 gives 30.00 and 60.5 / 3 gives 20.17. With a count of 0,
  // as in the first END above, there is nothing to divide and both columns show a dot.
  state.file.resolution.x = 90;
  state.file.resolution.y = 60.5;
  state.file.resolution.count = 3;
  mutable_options().float_time = 1;  // never on END
  r.record_type = 2;
  print_recording(state, nullptr, &r);
  EXPECT_EQ(out.take(), "END\t9000 \tEVENTS\tRES\t  30.00\t  20.17\n");
  // Writing END clears the sums, so the next block starts its own average.
  EXPECT_EQ(state.file.resolution.count, 0);
  EXPECT_EQ(state.file.resolution.x, 0);
  // The sums are empty again at this point, so these defaults take the place of the dots.
  mutable_options().default_rx = 33.3f;
  mutable_options().default_ry = 44.4f;
  r.record_type = 1;
  print_recording(state, nullptr, &r);
  EXPECT_EQ(out.take(), "END\t9000 \tSAMPLES\t\tRES\t  33.30\t  44.40\n");
}

// Clearing the sums belongs to writing the line: when events are off there is no END, and the
// count of 1 must survive the call.
TEST_F(BlockWriter, EndWithoutEventLinesKeepsTheSums) {
  mutable_options().output_events = 0;
  state.file.resolution.x = 10;
  state.file.resolution.count = 1;
  RECORDINGS r = block();
  r.state = 0;
  print_recording(state, nullptr, &r);
  EXPECT_EQ(out.take(), "");
  EXPECT_EQ(state.file.resolution.count, 1);
}

}  // namespace

}  // namespace qvr2asc
