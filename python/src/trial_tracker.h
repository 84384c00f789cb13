// Follows the walk through the trials, as the library's trial collection
// with the start marker "TRIALID" finds them, but on the items the walk
// reads anyway (a collection of its own would decode every message once
// more, which on a compressed recording means inflating it again).
//
// A trial runs from its TRIALID message to the next one, or to the end of
// its recording block when another block starts first; the last one runs
// to the end of the recording, so that the messages an experiment writes
// after its last block (the result, the variables) belong to it as they do
// for every other trial.  A block that starts while no trial runs belongs
// to none.  A recording without TRIALID messages has one trial per
// recording block, from its start to its end.
//
// Rows are counted into runs (TrialRuns) under provisional labels, which a
// read's end turns into trial numbers: only then is it known whether a block
// start before the first TRIALID message began a trial.
#ifndef QVR_PYTHON_TRIAL_TRACKER_H
#define QVR_PYTHON_TRIAL_TRACKER_H

#include <cstdint>
#include <string>
#include <vector>

#include "frame_tables.h"
#include "qvr.h"

namespace qvrpy {

class TrialTracker {
 public:
  // Begins the runs of a read into fresh `tables`.
  void start_read(FrameTables& tables);
  // Whether the item begins a trial of its own.
  static bool is_marker(int type, const ALLF_DATA& item);
  // Before the item's rows are added: the trial it ends and the one it
  // begins.
  void enter(int type, const ALLF_DATA& item, FrameTables& tables) {
    if (type == ITEM_SAMPLE) return;
    if (type == ITEM_MESSAGE) {
      message(item.fe, tables);
    } else if (type == ITEM_RECORDING && item.rec.state != 0) {
      block_start(item.rec, tables);
    }
  }
  // After the item's rows.
  void leave(int type, const ALLF_DATA& item, FrameTables& tables) {
    if (type == ITEM_SAMPLE) {
      last_time_ = item.fs.time;
      return;
    }
    last_time_ = type == ITEM_RECORDING ? item.rec.time : item.fe.sttime;
    if (type == ITEM_RECORDING && item.rec.state == 0)
      block_end(item.rec, tables);
  }
  // A read that stops before the item: what the item ends, it ends now.
  void close_before(int type, const ALLF_DATA& item, FrameTables& tables);
  // The end of a read; `finished` when the recording has been read to its
  // end.  Turns the read's runs into trial numbers.
  void end_read(FrameTables& tables, bool finished);

  // The trials numbered so far, with what their messages set.
  TrialTable table() const;

 private:
  struct Trial {
    double start = 0, end = 0;
    bool marker = false;  // began at a TRIALID message
    std::string id;
    std::int32_t number = -1;  // -1 until a read's end numbers it
    std::vector<std::pair<std::string, std::string>> variables;
    std::vector<std::string> results;
  };

  void message(const FEVENT& ev, FrameTables& tables);
  void block_start(const RECORDINGS& r, FrameTables& tables);
  void block_end(const RECORDINGS& r, FrameTables& tables);
  void begin(double time, bool marker, const char* id, FrameTables& tables);
  // The stretch after the trial's block end: in the trial, or in none.
  void settle_tail(bool in_trial, FrameTables& tables);
  void set_label(std::int32_t label, FrameTables& tables);

  std::vector<Trial> trials_;
  std::int32_t label_ = 0;  // the label rows take now; 0 none
  bool markers_ = false;    // a TRIALID message was met
  bool block_passed_ = false;
  // After a block end inside a trial: the run where the stretch begins
  // whose trial the next item decides (-1 none), and the end it gives.
  long tail_run_ = -1;
  double tail_end_ = 0;
  std::size_t tail_variables_ = 0, tail_results_ = 0;  // set before the tail
  double last_time_ = 0;
  std::int32_t numbered_ = 0;
};

}  // namespace qvrpy

#endif
