// The state every test of the .asc writers starts from: the options at
// their defaults, the run's resolution sums and the event writer's open
// pairs cleared, and the output routine writing into a capture (`out`).
// The defaults are put back after each test.
#ifndef QVR2ASC_TESTS_WRITER_FIXTURE_H
#define QVR2ASC_TESTS_WRITER_FIXTURE_H

#include <gtest/gtest.h>

#include "asc_capture.h"
#include "event_writer.h"
#include "options.h"
#include "resolution_sums.h"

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
    FILE* capture = options.output_file;
    init_options();
    options.output_file = capture;
    ppd_x = ppd_y = ppd_count = 0;
    clear_event_pairs();
  }

  AscCapture out;
};

}  // namespace qvr2asc

#endif
