// The walk over a recording's items, in the converter's order and with its
// decisions (block in force, position kinds, eye selection, resolution
// sums), filling the frame tables instead of writing lines.
#ifndef QVR_PYTHON_RECORDING_WALK_H
#define QVR_PYTHON_RECORDING_WALK_H

#include <string>
#include <vector>

#include "column_prefault.h"
#include "frame_tables.h"
#include "qvr.h"
#include "read_options.h"
#include "read_state.h"
#include "trial_tracker.h"

namespace qvrpy {

class RecordingWalk {
 public:
  // `handle` stays owned by the caller and must outlive the walk.  Collects
  // the trials first, as the converter does before it reads.
  RecordingWalk(QVRFILE* handle, const ReadOptions& options);

  // Reads the items not read yet into `tables`: all of them, or with
  // `one_block` one recording block with the messages of its trial: up to
  // the start of the next block, or, once the block has ended, up to the
  // start of the next trial (that item then begins the next read).  Items
  // before the first block go with the first block, items after a block's
  // end with that block until then.  Returns false when nothing was left to
  // read.
  bool read(FrameTables& tables, bool one_block);

  // The trials of the items read so far (see trial_tracker.h).
  TrialTable trials() const { return trials_.table(); }

  // What the converter would warn of on its console while it read so far
  // (a preferred sample kind that a block does not record).
  const std::vector<std::string>& notices() const { return notices_; }

 private:
  // An item read but left for the next read, with its message text.
  struct Pending {
    bool held = false;
    int type = 0;
    ALLF_DATA item{};
    std::vector<char> message;
  };
  void hold(int type, const ALLF_DATA& item);
  void step(FrameTables& tables, int type, ALLF_DATA& item,
            ColumnPrefault* prefault);
  struct Handlers;
  // `prefault`, when not null, is told of the sample rows added.
  void dispatch(FrameTables& tables, int type, ALLF_DATA& item,
                ColumnPrefault* prefault);
  void block_start(BlockTable& blocks, const RECORDINGS& r);
  void block_end(BlockTable& blocks, const RECORDINGS& r);
  unsigned block_interval() const;
  void reserve_samples(SampleTable& samples) const;
  static std::vector<ColumnPrefault::Range> reserved_ranges(SampleTable& t);

  QVRFILE* handle_;
  ReadOptions options_;
  ReadState state_;
  bool finished_ = false;
  Pending pending_;
  long open_block_row_ = -1;  // row of the block whose end is still to come
  TrialTracker trials_;
  std::vector<std::string> notices_;
};

}  // namespace qvrpy

#endif
