// Follows the walk through the trials: which trial each row falls in (as
// runs of rows), where a trial begins for a read of one block, and the
// trials' identities, variables and results from their messages.
//
// A trial runs from its first item to its end as the library collected it:
// to the next TRIALID message, or to the end of its recording block.  The
// last TRIALID trial runs on to the end of the recording, so that the
// messages an experiment writes after its last block (the result, the
// variables) belong to it as they do for every other trial.  Where the
// library starts a trial at a block start before the block's TRIALID
// message, that stretch belongs to no trial.
#ifndef QVR_PYTHON_TRIAL_TRACKER_H
#define QVR_PYTHON_TRIAL_TRACKER_H

#include <cstdint>

#include "frame_tables.h"
#include "qvr.h"
#include "trial_spans.h"

namespace qvrpy {

class TrialTracker {
 public:
  explicit TrialTracker(TrialSpans spans);

  // Begins the runs of a read into fresh `tables`.
  void start_read(FrameTables& tables);
  // Whether the item at `position` begins a trial of the table.
  bool begins_trial(long position, int type, const ALLF_DATA& item) const {
    return position >= next_start_ && starts_kept(type, item);
  }
  // Before the item's rows are added: the trial it begins.
  void enter(long position, int type, const ALLF_DATA& item,
             FrameTables& tables) {
    if (position >= next_start_) begin(position, type, item, tables);
    if (type == ITEM_MESSAGE && current_ != 0) note_message(item.fe);
  }
  // After the item's rows: the block end that ends the trial.
  void leave(int type, const ALLF_DATA& item, FrameTables& tables) {
    if (type == ITEM_SAMPLE) {
      last_time_ = item.fs.time;
      return;
    }
    last_time_ = type == ITEM_RECORDING ? item.rec.time : item.fe.sttime;
    if (type == ITEM_RECORDING && current_ != 0) block_end(item.rec, tables);
  }

  // The trials met so far, with what their messages set.
  TrialTable table() const;

 private:
  bool starts_kept(int type, const ALLF_DATA& item) const;
  void begin(long position, int type, const ALLF_DATA& item,
             FrameTables& tables);
  void block_end(const RECORDINGS& r, FrameTables& tables);
  void note_message(const FEVENT& ev);
  void set_current(std::int32_t trial, FrameTables& tables);

  TrialSpans spans_;
  std::size_t next_ = 0;   // the next span to begin
  long next_start_ = 0;    // its first position; never reached past the last
  std::size_t span_ = 0;   // the span of the current trial
  std::int32_t current_ = 0;  // the trial rows fall in now; 0 none
  double last_time_ = 0;
  TrialTable table_;
};

}  // namespace qvrpy

#endif
