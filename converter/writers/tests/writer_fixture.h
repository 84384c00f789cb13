// The state every test of the .asc writers starts from: the options at
// their defaults, a new conversion state (`state`, as at the start of a
// run), and the output routine writing into a capture (`out`).  The
// defaults are put back after each test.
#ifndef QVR2ASC_TESTS_WRITER_FIXTURE_H
#define QVR2ASC_TESTS_WRITER_FIXTURE_H

#include <gtest/gtest.h>

#include "asc_capture.h"
#include "conversion_state.h"
#include "event_writer.h"
#include "options.h"
#include "options_setup.h"
#include "print.h"

namespace qvr2asc {

class WriterTest : public testing::Test {
 protected:
  // Also called by table tests before each row: the capture starts empty.
  void SetUp() override {
    reset();
    out.take();
  }
  void TearDown() override { init_options(); }

  // Back to the start state, in the middle of a test too; the capture and
  // what it holds are kept.
  virtual void reset() {
    FILE* capture = print_target();
    init_options();
    set_print_target(capture);
    state = ConversionState(options);
  }

  ConversionState state;
  AscCapture out;
};

}  // namespace qvr2asc

#endif
