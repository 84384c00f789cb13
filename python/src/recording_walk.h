// The walk over a recording's items, in the converter's order and with its
// decisions (block in force, position kinds, eye selection, resolution
// sums), filling the frame tables instead of writing lines.
#ifndef QVR_PYTHON_RECORDING_WALK_H
#define QVR_PYTHON_RECORDING_WALK_H

#include <vector>

#include "column_prefault.h"
#include "frame_tables.h"
#include "qvr.h"
#include "read_options.h"
#include "read_state.h"

namespace qvrpy {

class RecordingWalk {
 public:
  // `handle` stays owned by the caller and must outlive the walk.  Collects
  // the trials first, as the converter does before it reads.
  RecordingWalk(QVRFILE* handle, const ReadOptions& options);

  // Reads the items not read yet into `tables`: all of them, or with
  // `one_block` up to the start of the second recording block met (that
  // block then begins the next read).  Items before the first block go with
  // the first block, items after a block's end with that block.  Returns
  // false when nothing was left to read.
  bool read(FrameTables& tables, bool one_block);

  // Start and end times of the trials, as the library collects them.  Moves
  // the reading position: call it after the last read.
  TrialTable trials();

 private:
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
  bool pending_start_ = false;  // a block start read but left for the next read
  RECORDINGS pending_{};
  long open_block_row_ = -1;  // row of the block whose end is still to come
};

}  // namespace qvrpy

#endif
