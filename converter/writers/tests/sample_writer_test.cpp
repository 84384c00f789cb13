// Sample lines: tables of samples against the exact lines they give, under
// the options that shape them.
#include "sample_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "options.h"
#include "options_setup.h"
#include "writer_fixture.h"

namespace qvr2asc {

namespace {

// These tests feed one hand-built sample at a time to write_sample and compare the text that comes
// out, mostly byte for byte. A base sample and a block record that agree with each other are built
// first, then a case bends the options, the conversion state, the sample or the record. The
// options and the missing text are shared by the whole program, so the fixture's reset has to run
// between cases, before a case sets its own. Where a test calls the writer several times without a
// reset, the later calls build on the options and sums left by the earlier ones.
constexpr UINT16 kBinocularGaze = SAMPLE_LEFT | SAMPLE_RIGHT | SAMPLE_GAZEXY |
                                  SAMPLE_GAZERES | SAMPLE_PUPILSIZE |
                                  SAMPLE_STATUS | SAMPLE_INPUTS |
                                  SAMPLE_BUTTONS | SAMPLE_PRESENT;

// A binocular gaze sample with values that print without rounding doubts.
FSAMPLE base_sample() {
  FSAMPLE s;
  // Clears every field that is not set below. Zero is a real coordinate to the writer, not a
  // missing one, so the positions and velocities the sample should not carry are set to
  // NOT_RECORDED afterwards.
  std::memset(&s, 0, sizeof s);
  s.time = 1000;
  s.flags = kBinocularGaze;
  for (int e = 0; e < 2; ++e) {
    s.px[e] = s.py[e] = s.hx[e] = s.hy[e] = NOT_RECORDED;
    s.rxvel[e] = s.ryvel[e] = s.hxvel[e] = s.hyvel[e] = NOT_RECORDED;
  }
  // Halves and quarters are exact in binary, so 512.5 prints as "512.5" and the 34.25 below as
  // "34.25" with no rounding involved.
  s.gx[0] = 512.5f;
  s.gy[0] = 384.5f;
  s.pa[0] = 1200;
  s.gx[1] = 601.5f;
  s.gy[1] = 300.5f;
  s.pa[1] = 1300;
  s.rx = 35.5f;
  s.ry = 34.25f;
  s.gxvel[0] = 10.5f;
  s.gyvel[0] = 1.0f;
  s.gxvel[1] = -20.5f;
  s.gyvel[1] = 2.0f;
  s.fgxvel[0] = 3.0f;
  s.fgyvel[0] = 4.0f;
  s.fgxvel[1] = 5.0f;
  s.fgyvel[1] = 6.0f;
  s.input = 127;
  // 0x0301 is 3 * 256 + 1 = 769, which the buttons column prints as a number: "769.0".
  s.buttons = 0x0301;
  s.errors = 0;
  // 0x8000 is beyond the positive range of a signed 16-bit field, hence the cast. Tests that want
  // head or target words store their own type here.
  s.htype = static_cast<INT16>(0x8000);
  return s;
}

// The eye argument is 1 for left, 2 for right and 3 for both. Recording mode 0 stands for
// pupil-only tracking, which shortens the status column. Tests of another sample kind change
// state.block.sample_type and leave pos_type here at 192.
RECORDINGS block(int eye, int recording_mode = 1) {
  RECORDINGS r{};
  r.time = 900;
  r.sample_rate = 1000;
  r.state = 1;
  r.record_type = 3;
  r.recording_mode = static_cast<byte>(recording_mode);
  r.pos_type = 192;
  r.eye = static_cast<byte>(eye);
  r.sflags = kBinocularGaze;
  return r;
}

// Starts each case as if the block were already under way: gaze kind, header already written, raw
// layout undecided. Tests of the header or of another kind of block override these fields after
// reset().
class SampleWriter : public WriterTest {
 protected:
  // Headers and per-block state as in the middle of a gaze block of a
  // recent format.
  void reset() override {
    // The base goes first, so that the values below stand on top of whatever it sets.
    WriterTest::reset();
    state.block.sample_type = 192;
    // The revision decides which columns exist: with 0 the status column disappears, with 1 the
    // header has no head pose names.
    state.file.file_revision = 2;
    // -1 means undecided: the first sample of the block turns it into 1 for the raw layout or 0
    // for the normal one, and later samples follow that choice.
    state.block.raw_sample_mode = -1;
    state.file.sample_header_done = 1;  // headers have their own tests
    // 1 selects the marker columns, 2 the target columns, and the header tests use 3 for head
    // pose. Pose columns in a sample line appear even with 0 here, because they follow the
    // sample's own flags.
    state.block.head_data_mode = 0;
  }

  // Sample and record are taken by value, so a caller can reuse its sample for the next call.
  // Taking the output also empties it, so two calls in a row each give just their own line.
  std::string line(FSAMPLE s, RECORDINGS r = block(3)) {
    // 0 means a line was written. A non-fatal check is needed, since the fatal ones of the test
    // library cannot be used in a function that returns a value.
    EXPECT_EQ(write_sample(state, nullptr, &r, &s), 0);
    return out.take();
  }
};

// One row of a table. set_options runs before change, and expected holds either the whole line or
// only the part after the eye columns, as the test using it decides.
struct LineCase {
  const char* what;
  // Receives the conversion state for rows that alter the block or file; rows that set
  // command-line options ignore it and write to the shared options.
  std::function<void(ConversionState&)> set_options;
  std::function<void(FSAMPLE&, RECORDINGS&)> change;
  const char* expected;
};

void no_options(ConversionState&) {}
void no_change(FSAMPLE&, RECORDINGS&) {}

// Eye selection, missing values, the pupil check and the time forms.
TEST_F(SampleWriter, EyesPupilCheckAndTimes) {
  // Position and pupil of an eye are handled apart. One missing coordinate leaves the other in
  // place but turns the pupil to 0.0, while a pupil under 15 blanks both coordinates and is itself
  // still printed. With the check switched off by -npa_check, both pupils print as 0.0, the good
  // right one included.
  const LineCase cases[] = {
      {"binocular, default options", no_options, no_change,
       "1000\t  512.5\t  384.5\t 1200.0\t  601.5\t  300.5\t 1300.0\t.....\n"},
      {"left-eye block", no_options, [](FSAMPLE&, RECORDINGS& r) { r.eye = 1; },
       "1000\t  512.5\t  384.5\t 1200.0\t...\n"},
      {"right-eye block", no_options,
       [](FSAMPLE&, RECORDINGS& r) { r.eye = 2; },
       "1000\t  601.5\t  300.5\t 1300.0\t...\n"},
      {"-l on a binocular file",
       [](ConversionState&) { mutable_options().output_right = 0; }, no_change,
       "1000\t  512.5\t  384.5\t 1200.0\t...\n"},
      {"-nl -nr",
       [](ConversionState&) {
         // With no eye selected only the time and the interpolation character of the status column
         // remain, since the other characters belong to an eye.
         mutable_options().output_left = mutable_options().output_right = 0;
       },
       no_change, "1000\t.\n"},
      {"sample without the right eye", no_options,
       [](FSAMPLE& s, RECORDINGS&) { s.flags &= ~SAMPLE_RIGHT; },
       "1000\t  512.5\t  384.5\t 1200.0\t...\n"},
      {"missing gaze of the left eye", no_options,
       [](FSAMPLE& s, RECORDINGS&) { s.gx[0] = MISSING_VALUE; },
       "1000\t   .\t  384.5\t    0.0\t  601.5\t  300.5\t 1300.0\t.....\n"},
      {"pupil below 15", no_options,
       [](FSAMPLE& s, RECORDINGS&) { s.pa[0] = 10; },
       "1000\t   .\t   .\t   10.0\t  601.5\t  300.5\t 1300.0\t.....\n"},
      {"pupil below 15 with -npa_check",
       [](ConversionState&) { mutable_options().no_pupil_check = 1; },
       [](FSAMPLE& s, RECORDINGS&) { s.pa[0] = 10; },
       "1000\t  512.5\t  384.5\t    0.0\t  601.5\t  300.5\t    0.0\t.....\n"},
      {"no pupil size in the sample", no_options,
       [](FSAMPLE& s, RECORDINGS&) {
         // Without this flag the pupil field is neither checked nor printed: the 3 set below would
         // fail the limit of 15, yet the gaze stays and both pupils read 0.0.
         s.flags &= ~SAMPLE_PUPILSIZE;
         s.pa[0] = 3;
       },
       "1000\t  512.5\t  384.5\t    0.0\t  601.5\t  300.5\t    0.0\t.....\n"},
      {"block kind not in the sample",
       [](ConversionState& state) { state.block.sample_type = 128; }, no_change,
       "1000\t   .\t   .\t    0.0\t   .\t   .\t    0.0\t.....\n"},
      {"HREF kind",
       [](ConversionState& state) { state.block.sample_type = 128; },
       [](FSAMPLE& s, RECORDINGS&) {
         // The block kind and the sample's flag must agree. With kind 128 but without this flag
         // the positions come out missing, as the row above shows.
         s.flags |= SAMPLE_HREFXY;
         s.hx[0] = -1234.0f;
         s.hy[0] = 56.0f;
         s.hx[1] = 7.0f;
         s.hy[1] = 8.0f;
       },
       "1000\t-1234.0\t   56.0\t 1200.0\t    7.0\t    8.0\t 1300.0\t.....\n"},
      {"raw pupil kind",
       [](ConversionState& state) { state.block.sample_type = 64; },
       [](FSAMPLE& s, RECORDINGS&) {
         // Kind 64 pairs with this flag and the px/py fields. The pupil columns do not depend on
         // the kind.
         s.flags |= SAMPLE_PUPILXY;
         s.px[0] = 1.0f;
         s.py[0] = 2.0f;
         s.px[1] = 3.0f;
         s.py[1] = 4.0f;
       },
       "1000\t    1.0\t    2.0\t 1200.0\t    3.0\t    4.0\t 1300.0\t.....\n"},
      {"-ftime", [](ConversionState&) { mutable_options().float_time = 1; },
       no_change,
       "1000.0  \t  512.5\t  384.5\t 1200.0\t  601.5\t  300.5\t "
       "1300.0\t.....\n"},
      {"-ftime, half millisecond",
       [](ConversionState&) { mutable_options().float_time = 1; },
       [](FSAMPLE& s, RECORDINGS&) { s.flags |= SAMPLE_HALF_MS; },
       "1000.5  \t  512.5\t  384.5\t 1200.0\t  601.5\t  300.5\t "
       "1300.0\t.....\n"},
      {"half millisecond without -ftime", no_options,
       [](FSAMPLE& s, RECORDINGS&) { s.flags |= SAMPLE_HALF_MS; },
       "1000\t  512.5\t  384.5\t 1200.0\t  601.5\t  300.5\t 1300.0\t.....\n"},
      // Times beyond what single precision holds exactly keep every digit
      // and their half millisecond.
      {"-ftime, a time above 2^24",
       [](ConversionState&) { mutable_options().float_time = 1; },
       [](FSAMPLE& s, RECORDINGS&) { s.time = 20000001; },
       "20000001.0\t  512.5\t  384.5\t 1200.0\t  601.5\t  300.5\t "
       "1300.0\t.....\n"},
      {"-ftime, a half above 2^23",
       [](ConversionState&) { mutable_options().float_time = 1; },
       [](FSAMPLE& s, RECORDINGS&) {
         // This is 2^23 + 1, where neighbouring floats are 1 apart, so the half would be lost if
         // the time went through single precision. The text is nine characters and gets none of
         // the padding that fills "1000.0" up to eight.
         s.time = 8388609;
         s.flags |= SAMPLE_HALF_MS;
       },
       "8388609.5\t  512.5\t  384.5\t 1200.0\t  601.5\t  300.5\t "
       "1300.0\t.....\n"},
      {"-ftime, the largest time",
       [](ConversionState&) { mutable_options().float_time = 1; },
       [](FSAMPLE& s, RECORDINGS&) {
         // 2^32 - 1 plus a half takes 33 significant bits: too many for a float, and the whole
         // part does not fit a signed 32-bit integer either.
         s.time = 4294967295u;
         s.flags |= SAMPLE_HALF_MS;
       },
       "4294967295.5\t  512.5\t  384.5\t 1200.0\t  601.5\t  300.5\t "
       "1300.0\t.....\n"},
      {"-t", [](ConversionState&) { mutable_options().use_tabs = 1; },
       no_change, "1000\t512.5\t384.5\t1200.0\t601.5\t300.5\t1300.0\t.....\n"},
      {"-fp 2", [](ConversionState&) { mutable_options().extra_precision = 2; },
       no_change,
       "1000\t512.500\t384.500\t1200.000\t601.500\t300.500\t1300.000\t.....\n"},
      {"-miss",
       [](ConversionState&) {
         // The missing text is not padded to the column, as the four-character default "   ."
         // shows, so this one brings its own blanks to reach the usual seven. It replaces
         // positions only; the pupil of the missing eye is still 0.0.
         std::strcpy(mutable_missing_string(), "    NaN");
       },
       [](FSAMPLE& s, RECORDINGS&) { s.gx[1] = s.gy[1] = MISSING_VALUE; },
       "1000\t  512.5\t  384.5\t 1200.0\t    NaN\t    NaN\t    0.0\t.....\n"},
      {"large value takes the exponent form", no_options,
       [](FSAMPLE& s, RECORDINGS&) { s.gx[0] = 123456.0f; },
       "1000\t 1.2e+05\t  384.5\t 1200.0\t  601.5\t  300.5\t 1300.0\t.....\n"},
  };
  for (const LineCase& c : cases) {
    // A failed comparison does not end the loop, so the trace is what tells which row failed.
    SCOPED_TRACE(c.what);
    // Must come before set_options: options from the previous row would otherwise still be in
    // force, and reset() would wipe those of this row if it came later.
    reset();
    c.set_options(state);
    FSAMPLE s = base_sample();
    RECORDINGS r = block(3);
    c.change(s, r);
    EXPECT_EQ(line(s, r), c.expected);
  }
}

// Velocity, resolution, input, buttons, averaged gaze and head markers.
TEST_F(SampleWriter, OptionalColumnGroups) {
  // The eye columns are the same in each row here, so the table lists only what follows them.
  const char* eyes =
      "1000\t  512.5\t  384.5\t 1200.0\t  601.5\t  300.5\t 1300.0";
  // A resolution counts as a pair: an rx of 0.005 makes both columns missing although ry is still
  // 34.25. Resolutions print with two decimals where the neighbouring columns have one.
  const LineCase cases[] = {
      {"-vel", [](ConversionState&) { mutable_options().output_velocity = 1; },
       no_change, "\t   10.5\t    1.0\t  -20.5\t    2.0\t.....\n"},
      {"-fvel",
       [](ConversionState&) {
         // fast_velocity swaps the source, not the layout: the four columns now come from fgxvel
         // and fgyvel (3, 4, 5, 6) instead of gxvel and gyvel.
         mutable_options().output_velocity = mutable_options().fast_velocity =
             1;
       },
       no_change, "\t    3.0\t    4.0\t    5.0\t    6.0\t.....\n"},
      {"-res",
       [](ConversionState&) { mutable_options().output_resolution = 1; },
       no_change, "\t  35.50\t  34.25\t.....\n"},
      {"-res without resolution in the sample",
       [](ConversionState&) { mutable_options().output_resolution = 1; },
       [](FSAMPLE& s, RECORDINGS&) { s.flags &= ~SAMPLE_GAZERES; },
       "\t   .\t   .\t.....\n"},
      {"-res with -defres, sample without resolution",
       [](ConversionState&) {
         // The defaults step in because this sample has no resolution of its own.
         mutable_options().output_resolution = 1;
         mutable_options().default_rx = 40;
         mutable_options().default_ry = 41;
       },
       [](FSAMPLE& s, RECORDINGS&) { s.flags &= ~SAMPLE_GAZERES; },
       "\t  40.00\t  41.00\t.....\n"},
      {"-res with -setres",
       [](ConversionState&) {
         // fixed_resolution makes the defaults win even though this sample carries 35.50 and
         // 34.25.
         mutable_options().output_resolution =
             mutable_options().fixed_resolution = 1;
         mutable_options().default_rx = 40;
         mutable_options().default_ry = 41;
       },
       no_change, "\t  40.00\t  41.00\t.....\n"},
      {"-res with an unusable resolution",
       [](ConversionState&) { mutable_options().output_resolution = 1; },
       [](FSAMPLE& s, RECORDINGS&) { s.rx = 0.005f; }, "\t   .\t   .\t.....\n"},
      {"-input -buttons",
       [](ConversionState&) {
         mutable_options().output_input = mutable_options().output_buttons = 1;
       },
       no_change, "\t  127.0\t  769.0\t.....\n"},
      {"-avg", [](ConversionState&) { mutable_options().output_average = 1; },
       no_change, "\t.....\t  557.0\t  342.5\n"},
      {"-vel -res -input -buttons -avg together",
       [](ConversionState&) {
         // All groups at once pin their order: velocity, resolution, input, buttons, then the
         // status characters, and the average last. The average is (512.5 + 601.5) / 2 = 557.0 and
         // (384.5 + 300.5) / 2 = 342.5.
         mutable_options().output_velocity =
             mutable_options().output_resolution = 1;
         mutable_options().output_input = mutable_options().output_buttons =
             mutable_options().output_average = 1;
       },
       no_change,
       "\t   10.5\t    1.0\t  -20.5\t    2.0\t  35.50\t  34.25\t  127.0\t  "
       "769.0\t.....\t  557.0"
       "\t  342.5\n"},
      {"head markers",
       [](ConversionState& state) { state.block.head_data_mode = 1; },
       [](FSAMPLE& s, RECORDINGS&) {
         // Marker columns need this flag, mode 1 of the block and a type of 8 together. The words
         // run from 0 * 100 - 300 = -300 to 7 * 100 - 300 = 400 and print as whole numbers.
         s.flags |= SAMPLE_HEADPOS;
         s.htype = 8;
         for (int i = 0; i < 8; ++i)
           s.hdata[i] = static_cast<INT16>(i * 100 - 300);
       },
       "\t   -300\t   -200\t   -100\t      0\t    100\t    200\t    300\t    "
       "400\t.....\n"},
      {"head markers, fewer than eight words",
       [](ConversionState& state) { state.block.head_data_mode = 1; },
       [](FSAMPLE& s, RECORDINGS&) {
         // With a type of 7 the set is incomplete and no word is printed: all eight columns show
         // the missing text, so the column count stays the same.
         s.flags |= SAMPLE_HEADPOS;
         s.htype = 7;
       },
       "\t   .\t   .\t   .\t   .\t   .\t   .\t   .\t   .\t.....\n"},
      {"head markers without head data",
       [](ConversionState& state) { state.block.head_data_mode = 1; },
       no_change, "\t.....\n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    c.set_options(state);
    FSAMPLE s = base_sample();
    RECORDINGS r = block(3);
    c.change(s, r);
    EXPECT_EQ(line(s, r), std::string(eyes) + c.expected);
  }
}

TEST_F(SampleWriter, VelocityOfAMissingEyeIsMissing) {
  mutable_options().output_velocity = 1;
  FSAMPLE s = base_sample();
  // The sample still holds a left velocity of 10.5 and a left pupil of 1200, so the missing text
  // and the 0.0 follow from the missing gaze alone. The right eye is not affected.
  s.gx[0] = s.gy[0] = MISSING_VALUE;
  EXPECT_EQ(line(s),
            "1000\t   .\t   .\t    0.0\t  601.5\t  300.5\t 1300.0"
            "\t   .\t   .\t  -20.5\t    2.0\t.....\n");
  // Velocity output is still on from above, so both groups are checked together.
  mutable_options().output_average = 1;
  s = base_sample();
  // A pupil of 5 is under the limit of 15 and takes the right gaze and its velocity away. The
  // average then is missing as well, although the left eye is good: it needs both eyes.
  s.pa[1] = 5;
  EXPECT_EQ(line(s),
            "1000\t  512.5\t  384.5\t 1200.0\t   .\t   .\t    5.0"
            "\t   10.5\t    1.0\t   .\t   .\t.....\t   .\t   .\n");
}

TEST_F(SampleWriter, HrefVelocityUsesTheHrefFields) {
  mutable_options().output_velocity = 1;
  state.block.sample_type = 128;
  FSAMPLE s = base_sample();
  // Assigned, not added: this drops the pupil size and the status word along with the gaze, which
  // is why the line has a pupil of 0.0 and no status column.
  s.flags = SAMPLE_LEFT | SAMPLE_HREFXY | SAMPLE_PRESENT;
  s.hx[0] = 10.0f;
  s.hy[0] = 20.0f;
  // The gaze velocity of this eye is still 10.5, so reading the wrong pair of fields would show in
  // the line.
  s.hxvel[0] = 7.5f;
  s.hyvel[0] = -7.5f;
  EXPECT_EQ(line(s, block(1)),
            "1000\t   10.0\t   20.0\t    0.0\t    7.5\t   -7.5\n");
}

// The status word: interpolation, per-eye missing and recovery, and when it
// is written at all.
TEST_F(SampleWriter, StatusFlags) {
  // The characters stand for interpolation, left missing, left recovery, right missing, right
  // recovery. Their bits are 0x1000, 0x0100, 0x0400, 0x0200 and 0x0800, so the bits of the two
  // eyes alternate while the text groups them by eye. For example 0x1a0f has 0x1000, 0x0800 and
  // 0x0200 set and gives "I..CR".
  const LineCase cases[] = {
      {"all set", no_options,
       [](FSAMPLE& s, RECORDINGS&) { s.errors = 0x1F00; }, "\tICRCR\n"},
      {"interpolated, left missing, right recovery", no_options,
       [](FSAMPLE& s, RECORDINGS&) { s.errors = 0x1000 | 0x0100 | 0x0800; },
       "\tIC..R\n"},
      {"pupil-only tracking", no_options,
       [](FSAMPLE& s, RECORDINGS& r) {
         // All five bits are set, so the single "I" shows that mode 0 suppresses the per-eye
         // characters and not that their bits are clear.
         s.errors = 0x1F00;
         r.recording_mode = 0;
       },
       "\tI\n"},
      {"-nflags", [](ConversionState&) { mutable_options().output_flags = 0; },
       no_change, "\n"},
      {"format revision 0",
       [](ConversionState& state) { state.file.file_revision = 0; }, no_change,
       "\n"},
      {"no status word", no_options,
       [](FSAMPLE& s, RECORDINGS&) { s.flags &= ~SAMPLE_STATUS; }, "\n"},
      {"-sfhmf",
       [](ConversionState&) { mutable_options().full_head_marker_flags = 1; },
       [](FSAMPLE& s, RECORDINGS&) { s.errors = 0x1a0f; },
       "\tI..CR error: 1a0f\n"},
      {"-sfhmf, zero word",
       [](ConversionState&) { mutable_options().full_head_marker_flags = 1; },
       no_change, "\t..... error: 0\n"},
  };
  const std::string eyes =
      "1000\t  512.5\t  384.5\t 1200.0\t  601.5\t  300.5\t 1300.0";
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    c.set_options(state);
    FSAMPLE s = base_sample();
    RECORDINGS r = block(3);
    c.change(s, r);
    std::string got = line(s, r);
    EXPECT_EQ(got, eyes + c.expected);
  }
  // Clears the options of the last row, which would add the error text to the line below.
  reset();
  mutable_options().output_right =
      0;  // "-l": the right eye's characters go too
  FSAMPLE s = base_sample();
  // 0x0E00 is 0x0800 + 0x0400 + 0x0200: right recovery, left recovery, right missing. Only the
  // left recovery survives, giving "..R".
  s.errors = 0x0E00;
  EXPECT_EQ(line(s), "1000\t  512.5\t  384.5\t 1200.0\t..R\n");
}

TEST_F(SampleWriter, TargetColumnsAndFlags) {
  state.block.head_data_mode = 2;
  FSAMPLE s = base_sample();
  // Leaves out the status word, so the target columns follow the pupil directly, with a blank
  // before their first tab.
  s.flags = SAMPLE_LEFT | SAMPLE_RIGHT | SAMPLE_GAZEXY | SAMPLE_PUPILSIZE |
            SAMPLE_HEADPOS | SAMPLE_PRESENT;
  s.htype = 182;
  // Words 0 and 1 are the target's x and y and print as they are; word 2 is a distance in tenths,
  // so 6053 becomes 605.3.
  s.hdata[0] = 100;
  s.hdata[1] = -50;
  s.hdata[2] = 6053;
  // The flag word gives thirteen characters, here the first (0x4000, "M") and the last (0x0001,
  // "R").
  s.hdata[3] = 0x4001;
  // Not used for type 182. With type 183 it supplies four more characters, and 0x9, binary 1001,
  // gives "T..R".
  s.hdata[6] = 0x9;
  const std::string eyes =
      "1000\t  512.5\t  384.5\t 1200.0\t  601.5\t  300.5\t 1300.0";
  EXPECT_EQ(line(s), eyes + " \t  100.0\t  -50.0\t  605.3 M...........R\n");

  s.htype = 183;  // binocular target data: the right eye's edges follow
  // 0x7C00 sets the five letters MANCF, and 0xFF the two groups of four edges, TBLR for the target
  // and TBLR for the left eye.
  s.hdata[3] = static_cast<INT16>(0x7CFF);
  EXPECT_EQ(line(s), eyes + " \t  100.0\t  -50.0\t  605.3 MANCFTBLRTBLRT..R\n");

  // Each value is checked by itself: x and distance become missing while y stays at -50.0. The
  // type is still 183 and word 6 still 0x9, but a left-eye block leaves out the right eye's edges.
  s.hdata[0] = s.hdata[2] = NOT_RECORDED;
  s.hdata[3] = 0;
  EXPECT_EQ(
      line(s, block(1)),
      "1000\t  512.5\t  384.5\t 1200.0 \t   .\t  -50.0\t   . .............\n");

  // The same option that removes the status column removes the target flags; the three values
  // stay.
  mutable_options().output_flags = 0;
  EXPECT_EQ(line(s, block(1)),
            "1000\t  512.5\t  384.5\t 1200.0 \t   .\t  -50.0\t   .\n");

  // Takes the whole group away, including the blank in front of its first tab.
  mutable_options().output_target = 0;
  EXPECT_EQ(line(s, block(1)), "1000\t  512.5\t  384.5\t 1200.0\n");

  // Switched back on so that the columns can now be absent only because of the type.
  mutable_options().output_target = 1;
  s.htype = 184;  // not target data
  EXPECT_EQ(line(s, block(1)), "1000\t  512.5\t  384.5\t 1200.0\n");
}

FSAMPLE head_pose_sample() {
  FSAMPLE s = base_sample();
  // The status word is left out here; a test that wants the status column with pose data adds the
  // flag again.
  s.flags = SAMPLE_LEFT | SAMPLE_RIGHT | SAMPLE_GAZEXY | SAMPLE_PUPILSIZE |
            SAMPLE_EXTENDED | SAMPLE_PRESENT;
  for (int i = 0; i < 3; ++i) {
    // Gives 0.5, 1.0, 1.5 and 100, 200, 300. The eye-in-head arrays hold left, right and cyclopean
    // in that order, with distinct values so that a swapped column shows.
    s.headRotation[i] = 0.5f * static_cast<float>(i + 1);
    s.headPosition[i] = 100.0f * static_cast<float>(i + 1);
    s.eyeInHeadX[i] = 1.25f + static_cast<float>(i);
    s.eyeInHeadY[i] = -1.25f - static_cast<float>(i);
  }
  // The short form shows the low four bits, 1001, as "X..X". The full form adds all 32 bits,
  // highest first, so the top bit appears only there.
  s.headMarkerFlags = 0x80000009u;
  s.headInSpaceX = 0.125f;
  s.headInSpaceY = -0.375f;
  // These left and right values are printed only in the full form, as missing text ahead of the
  // 0.125 and -0.375 of the same axis.
  s.unused_headInSpaceX[0] = s.unused_headInSpaceX[1] = MISSING_VALUE;
  s.unused_headInSpaceY[0] = s.unused_headInSpaceY[1] = MISSING_VALUE;
  s.hrgx = 30;
  s.hrgy = 31;
  s.ergx = 32;
  s.ergy = 33;
  for (int e = 0; e < 2; ++e) {
    s.ex[e] = 10.0f + static_cast<float>(e);
    s.ey[e] = 20.0f + static_cast<float>(e);
    s.emajor[e] = 5;
    s.eminor[e] = 4;
    s.eangle[e] = 0.5f;
  }
  s.htype = 0;
  return s;
}

TEST_F(SampleWriter, HeadPoseColumns) {
  const std::string eyes =
      "1000\t  512.5\t  384.5\t 1200.0\t  601.5\t  300.5\t 1300.0";
  const std::string pose =
      "\t  0.500\t  1.000\t  1.500\t100.000\t200.000\t300.000";
  const std::string angles =
      "\t  0.125\t -0.375\t  1.250\t  2.250\t  3.250\t -1.250\t -2.250\t "
      "-3.250";
  EXPECT_EQ(line(head_pose_sample()), eyes + pose + "\tX..X" + angles + "\n");

  // Removes rotation and position only; the marker flags and the angles are still written.
  mutable_options().no_head_tracking = 1;
  EXPECT_EQ(line(head_pose_sample()), eyes + "\tX..X" + angles + "\n");

  // Adds to the option above, since there is no reset between them. What remains of the pose data
  // is the marker flags.
  mutable_options().no_extended_data = 1;
  EXPECT_EQ(line(head_pose_sample()), eyes + "\tX..X\n");

  reset();
  // For a left-eye block the eye-in-head angles shrink to the left value, without the cyclopean
  // one, and the ellipse to the left eye's five numbers. The resolutions come between the two.
  mutable_options().head_resolution = mutable_options().pupil_ellipse = 1;
  EXPECT_EQ(line(head_pose_sample(), block(1)),
            "1000\t  512.5\t  384.5\t 1200.0" + pose +
                "\tX..X\t  0.125\t -0.375\t  1.250\t -1.250"
                "\t 30.000\t 31.000\t 32.000\t 33.000"
                "\t 10.000\t 20.000\t  5.000\t  4.000\t  0.500\n");

  reset();
  mutable_options().full_head_marker_flags = 1;
  EXPECT_EQ(line(head_pose_sample()),
            eyes + pose + "\tX..X\t10000000000000000000000000001001" +
                "\t   .\t   .\t  0.125" + "\t   .\t   .\t -0.375" +
                "\t  1.250\t  2.250\t  3.250\t -1.250\t -2.250\t -3.250\n");
}

TEST_F(SampleWriter, NothingWithoutSamples) {
  mutable_options().output_samples = 0;
  FSAMPLE s = base_sample();
  RECORDINGS r = block(3);
  // Called directly because line() expects 0, while a sample that is switched off returns 1. It
  // must also leave the resolution sums alone.
  EXPECT_EQ(write_sample(state, nullptr, &r, &s), 1);
  EXPECT_EQ(out.take(), "");
  EXPECT_EQ(state.file.resolution.count, 0);
}

// A block whose first sample carries raw camera values keeps writing them
// in the raw layout; a block that began with a normal sample never does.
TEST_F(SampleWriter, RawSamplesAreDecidedPerBlock) {
  FSAMPLE raw = base_sample();
  // The negative pupil size is what marks this sample as raw; everything else is an ordinary gaze
  // sample.
  raw.pa[0] = -3;
  state.block.raw_sample_mode = -1;
  // The run's LABELS line comes before the first raw line of the run only
  // (whole runs are checked in the conversion tests).
  std::string text = line(raw);
  // The test above is a "starts with" check, since the search may match at position 0 only. The
  // erase then takes the line together with its newline.
  if (text.rfind("LABELS:", 0) == 0) text.erase(0, text.find('\n') + 1);
  // Left eye packed (area 32697, centres not carried), right eye in the
  // window form with an empty window.
  EXPECT_EQ(text,
            "1000\t   .\t   .\t32697.0\t   .\t   .\t    0.0\t   .\t   ."
            "\t   .\t   .\t    0.0\t   .\t   .\t    0.0\t   .\t   .\n");
  // The decision is now stored for the rest of the block. Raw lines add nothing to the resolution
  // sums, as the next check shows.
  EXPECT_EQ(state.block.raw_sample_mode, 1);
  EXPECT_EQ(state.file.resolution.count, 0);

  // Going back to undecided stands for the start of a new block.
  state.block.raw_sample_mode = -1;
  FSAMPLE normal = base_sample();
  line(normal);
  EXPECT_EQ(state.block.raw_sample_mode, 0);
  // The same raw sample in a block already decided as normal: -3 is just a pupil below the limit,
  // so the left gaze is missing and the number is printed.
  EXPECT_EQ(line(raw),
            "1000\t   .\t   .\t   -3.0\t  601.5\t  300.5\t 1300.0\t.....\n");
}

// updatePPD: what the END line averages, per sample kind.
TEST_F(SampleWriter, ResolutionSums) {
  FSAMPLE s = base_sample();
  line(s);
  line(s);
  // The fields hold running sums, not means: 2 * 35.5 = 71.0 and 2 * 34.25 = 68.5. They grow
  // although the resolution columns are not switched on.
  EXPECT_EQ(state.file.resolution.count, 2);
  EXPECT_DOUBLE_EQ(state.file.resolution.x, 71.0);
  EXPECT_DOUBLE_EQ(state.file.resolution.y, 68.5);

  reset();
  s = base_sample();
  s.flags &= ~SAMPLE_GAZERES;  // defaults missing: nothing to add
  line(s);
  EXPECT_EQ(state.file.resolution.count, 0);
  // The same sample is written again with defaults in place, so the count goes from 0 to 1 and
  // only this second line contributes.
  mutable_options().default_rx = 20;
  mutable_options().default_ry = 21;
  line(s);
  EXPECT_EQ(state.file.resolution.count, 1);
  EXPECT_DOUBLE_EQ(state.file.resolution.x, 20.0);

  // Raw pupil kind always takes the defaults.
  reset();
  // The sample still carries its own 35.5 and 34.25, so sums of 5 and 6 show that they are passed
  // over for this kind.
  state.block.sample_type = 64;
  mutable_options().default_rx = 5;
  mutable_options().default_ry = 6;
  s = base_sample();
  line(s);
  EXPECT_DOUBLE_EQ(state.file.resolution.x, 5.0);
  EXPECT_DOUBLE_EQ(state.file.resolution.y, 6.0);
}

// The HREF resolution comes from the mean HREF position of the eyes that
// pass the pupil check.
TEST_F(SampleWriter, HrefResolution) {
  state.block.sample_type = 128;
  mutable_options().output_resolution = 1;
  FSAMPLE s = base_sample();
  s.flags |= SAMPLE_HREFXY;
  // Zero is a real position here, the centre, and not a missing value.
  s.hx[0] = s.hy[0] = 0;
  s.hx[1] = s.hy[1] = 0;
  // At the centre one degree spans 15000 / 57.2958 units both ways.
  EXPECT_EQ(line(s),
            "1000\t    0.0\t    0.0\t 1200.0\t    0.0\t    0.0\t 1300.0"
            "\t 261.80\t 261.80\t.....\n");
  EXPECT_EQ(state.file.resolution.count, 1);

  // Left eye at (3000, 0), right eye fails the pupil check: only the left
  // counts.  s = 3000^2 + 15000^2; rx = s / 15000 / 57.2958,
  // ry = s / sqrt(3000^2 + 15000^2) / 57.2958.
  s.hx[0] = 3000;
  s.hx[1] = -9000;
  // Below the limit of 15, which removes the right eye from the mean.
  s.pa[1] = 1;
  std::string got = line(s);
  // s is 9,000,000 + 225,000,000 = 234,000,000. Then 234,000,000 / 15000 = 15600, and 15600 /
  // 57.2958 = 272.27; the root of s is about 15297.06, and divided by 57.2958 it gives 266.98. The
  // tabs on both sides make the match cover whole columns.
  EXPECT_NE(got.find("\t 272.27\t 266.98\t"), std::string::npos) << got;

  // No HREF positions: the sample's own resolution stays.
  s = base_sample();
  std::string plain = line(s);
  EXPECT_NE(plain.find("\t  35.50\t  34.25\t"), std::string::npos) << plain;
}

// The header: names of the columns the options select, then the legends.
TEST_F(SampleWriter, ColumnHeader) {
  struct HeaderCase {
    const char* what;
    std::function<void(ConversionState&)> set_options;
    int eye;
    const char* expected;
  };
  // Each name is followed by a tab, the last one too. The legend goes by the eyes of the block,
  // not by the eyes the options leave over.
  const HeaderCase cases[] = {
      {"default, binocular", no_options, 3,
       "** COLUMNS\n** "
       "time\tleft-x\tleft-y\tleft-p\tright-x\tright-y\tright-p\tCR-flags\t\n"
       "** "
       "CR_FLAGS:\tinterpolated\tleft-missing\tleft-recovery\tright-"
       "missing\tright-recovery\n"
       "\n"},
      {"monocular", no_options, 1,
       "** COLUMNS\n** time\tleft-x\tleft-y\tleft-p\tCR-flags\t\n"
       "** CR_FLAGS:\tinterpolated\tmissing\trecovery\n\n"},
      {"-l keeps the binocular legend",
       [](ConversionState&) { mutable_options().output_right = 0; }, 3,
       "** COLUMNS\n** time\tleft-x\tleft-y\tleft-p\tCR-flags\t\n"
       "** "
       "CR_FLAGS:\tinterpolated\tleft-missing\tleft-recovery\tright-"
       "missing\tright-recovery\n"
       "\n"},
      {"all simple groups",
       [](ConversionState& state) {
         // With the status flags off, both the CR-flags name and its legend disappear. The marker
         // names stand between resolution and input.
         mutable_options().output_velocity =
             mutable_options().output_resolution = 1;
         mutable_options().output_input = mutable_options().output_buttons =
             mutable_options().output_average = 1;
         state.block.head_data_mode = 1;
         mutable_options().output_flags = 0;
       },
       3,
       "** COLUMNS\n** "
       "time\tleft-x\tleft-y\tleft-p\tright-x\tright-y\tright-p\t"
       "left-xvel\tleft-yvel\tright-xvel\tright-yvel\txres\tyres\t"
       "marker_1\tmarker_2\tmarker_3\tmarker_4\tmarker_5\tmarker_6\tmarker_"
       "7\tmarker_8\t"
       "input\tbuttons\tavg-gx\tavg-gy\t\n"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    // reset() marks the header as written and headers are off by default, so both have to be
    // turned round to get one.
    state.file.sample_header_done = 0;
    mutable_options().no_headers = 0;
    c.set_options(state);
    FSAMPLE s = base_sample();
    RECORDINGS r = block(c.eye);
    write_sample(state, nullptr, &r, &s);
    std::string got = out.take();
    // Header and sample line come out of the same call. The time 1000 starts the sample line and
    // does not occur in the header, so everything before it is the header.
    EXPECT_EQ(got.substr(0, got.find("1000")), c.expected);
    EXPECT_EQ(state.file.sample_header_done, 1);
  }
}

TEST_F(SampleWriter, HeaderOncePerFileAndOnlyWithEh) {
  state.file.sample_header_done = 0;
  FSAMPLE s = base_sample();
  std::string first = line(s);
  EXPECT_EQ(first.rfind("1000", 0), 0u);  // "-eh" not given: no header
  // Set again so that the next call counts as the first of the file, whatever the call without a
  // header left here.
  state.file.sample_header_done = 0;
  mutable_options().no_headers = 0;
  EXPECT_EQ(line(s).rfind("** COLUMNS", 0), 0u);
  // The header has been written by the call before, so this line starts with its time.
  EXPECT_EQ(line(s).rfind("1000", 0), 0u);
}

TEST_F(SampleWriter, TargetAndHeadPoseHeaders) {
  const std::string names =
      "** COLUMNS\n** "
      "time\tleft-x\tleft-y\tleft-p\tright-x\tright-y\tright-p\tCR-flags\t";
  mutable_options().no_headers = 0;
  state.file.sample_header_done = 0;
  state.block.head_data_mode = 2;
  FSAMPLE s = base_sample();
  // The target names need target data in the first sample: this flag and type 182, in a block of
  // mode 2.
  s.flags |= SAMPLE_HEADPOS;
  s.htype = 182;
  std::string got = line(s);
  EXPECT_EQ(
      got.substr(0, got.find("1000")),
      names +
          "target-x\ttarget-y\ttarget-dist\ttarget-flags\t\n"
          "** "
          "CR_FLAGS:\tinterpolated\tleft-missing\tleft-recovery\tright-"
          "missing\t"
          "right-recovery\n"
          "\n** "
          "TARGET_FLAGS:\ttarget\tmissing\textreme-angle\ttarget-near-eye\t"
          "too-close, "
          "too-far\ttarget-top-edge\tbottom-edge\tleft-edge\tright-edge\t"
          "left-eye-top\tleft-eye-bottom\tleft-eye-left\tleft-eye-right\t"
          "right-eye-top\tright-eye-bottom\tright-eye-left\tright-eye-right\n"
          "\n");

  // Head pose data of a recent format: the pose flags add the calibration
  // warning to the status column and the head-marker legend.
  reset();
  mutable_options().no_headers = 0;
  state.file.sample_header_done = 0;
  state.block.head_data_mode = 3;
  s = head_pose_sample();
  // head_pose_sample() has no status word, so it is added to get the status column in the line
  // too.
  s.flags |= SAMPLE_STATUS;
  // This bit becomes the "W" in second place, which makes the status six characters long:
  // ".W....".
  s.errors = 0x0002;
  got = line(s);
  std::string header = got.substr(0, got.find("1000"));
  EXPECT_EQ(
      header,
      names +
          "head-rotation-x\thead-rotation-y\thead-rotation-z\t"
          "head-position-x\thead-position-y\thead-position-z\thead-marker-"
          "flags\t"
          "head-in-space-x\thead-in-space-y\teye-in-head-left-x\teye-in-head-"
          "right-x\t"
          "eye-in-head-cyclopean-x\teye-in-head-left-y\teye-in-head-right-y\t"
          "eye-in-head-cyclopean-y\t\n"
          "** "
          "CR_FLAGS:\tinterpolated\tcalibration-warning\tleft-missing\tleft-"
          "recovery\t"
          "right-missing\tright-recovery\n"
          "\n** HEAD_MARKER_FLAGS:\tHEAD_MARKER_IMU_ONLY\tHEAD_MARKER_AGE3\t"
          "HEAD_MARKER_MISSING\tHEAD_MARKER_WARNING\t\n");
  // The neighbours in the search text also fix the order: the status column comes after the pupil
  // and before the head rotation.
  EXPECT_NE(got.find("\t 1300.0\t.W....\t  0.500"), std::string::npos) << got;

  // The same with every optional name, left eye only.
  reset();
  mutable_options().no_headers = 0;
  state.file.sample_header_done = 0;
  state.block.head_data_mode = 3;
  mutable_options().full_head_marker_flags = mutable_options().head_resolution =
      mutable_options().pupil_ellipse = 1;
  // Drops the CR-flags name and its legend, but not the head-marker legend, which belongs to the
  // pose data.
  mutable_options().output_flags = 0;
  // A left-eye block names only the left columns, so the cyclopean eye-in-head names are gone as
  // well.
  got = line(head_pose_sample(), block(1));
  EXPECT_EQ(
      got.substr(0, got.find("1000")),
      "** COLUMNS\n** time\tleft-x\tleft-y\tleft-p\t"
      "head-rotation-x\thead-rotation-y\thead-rotation-z\t"
      "head-position-x\thead-position-y\thead-position-z\thead-marker-flags\t"
      "head-in-space-left-x\thead-in-space-x\thead-in-space-left-y\thead-in-"
      "space-y\t"
      "eye-in-head-left-x\teye-in-head-left-y\t"
      "head-in-space-resolution-x\thead-in-space-resolution-y\t"
      "eye-in-head-resolution-x\teye-in-head-resolution-y\t"
      "pupil-ellipse-left-x\tpupil-ellipse-left-y\tpupil-ellipse-major-left-"
      "axis\t"
      "pupil-ellipse-minor-left-axis\tpupil-ellipse-left-angle\t"
      "\n** HEAD_MARKER_FLAGS:\tHEAD_MARKER_IMU_ONLY\tHEAD_MARKER_AGE3\t"
      "HEAD_MARKER_MISSING\tHEAD_MARKER_WARNING\t\n** "
      "HEAD_MARKER_FLAGS_FULL:\n\n");

  // An older format or a first sample without head data: no pose names.
  reset();
  mutable_options().no_headers = 0;
  state.file.sample_header_done = 0;
  state.block.head_data_mode = 3;
  // Only the revision differs from the earlier pose header; the sample still carries its pose
  // data, so the names depend on the format as well as on the sample.
  state.file.file_revision = 1;
  got = line(head_pose_sample());
  EXPECT_EQ(got.find("head-rotation"), std::string::npos);
  EXPECT_EQ(got.find("HEAD_MARKER"), std::string::npos);
}

}  // namespace

}  // namespace qvr2asc
