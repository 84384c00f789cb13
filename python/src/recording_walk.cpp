#include "recording_walk.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "column_prefault.h"
#include "event_rows.h"
#include "item_dispatch.h"
#include "position_kinds.h"
#include "qvr_velocity_use.h"
#include "sample_rows.h"

namespace qvrpy {

namespace {

bool declares_kind(UINT16 sflags) {
  return (sflags & (SAMPLE_GAZEXY | SAMPLE_HREFXY | SAMPLE_PUPILXY)) != 0;
}

const char* kind_name(int kind) {
  return kind == kRawPupil ? "PUPIL" : kind == kHref ? "HREF" : "GAZE";
}

bool is_block_start(int type, const ALLF_DATA& item) {
  return type == ITEM_RECORDING && item.rec.state != 0;
}

// The velocity pair of the library that goes with a position kind.
int velocity_pair(int kind) {
  if (kind == kHref) return QVR_VELOCITY_HREF;
  if (kind == kRawPupil) return QVR_VELOCITY_RAW;
  return QVR_VELOCITY_GAZE;
}

void add_block_row(BlockTable& t, const RECORDINGS& r, double start,
                   int sample_kind) {
  t.start.push_back(start);
  t.end.push_back(kNaN);
  t.eye.push_back(static_cast<std::int8_t>(r.eye));
  t.rate.push_back(r.sample_rate);
  t.samples.push_back(block_has_samples(r) ? 1 : 0);
  t.events.push_back(block_has_events(r) ? 1 : 0);
  t.sample_kind.push_back(static_cast<std::int16_t>(sample_kind));
  t.event_kind.push_back(block_has_events(r) ? r.pos_type : 0);
  t.pupil.push_back(r.pupil_type != 0 ? 1 : 0);
  t.tracking.push_back(r.recording_mode != 0 ? 1 : 0);
  t.filter.push_back(r.filter_type);
  t.res_x.push_back(kNaN);
  t.res_y.push_back(kNaN);
}

}  // namespace

RecordingWalk::RecordingWalk(QVRFILE* handle, const ReadOptions& options)
    : handle_(handle), options_(options) {
  qvr_get_trial_count(handle_);
}

bool RecordingWalk::read(FrameTables& tables, bool one_block) {
  if (finished_ && !pending_.held) return false;
  std::optional<ColumnPrefault> prefault;
  if (!one_block) {
    reserve_samples(tables.samples);
    prefault.emplace(reserved_ranges(tables.samples));
  }
  ColumnPrefault* const prefaulting = prefault ? &*prefault : nullptr;
  open_block_row_ = -1;
  trials_.start_read(tables);
  bool any = false;
  bool block_met = false, block_ended = false;
  if (pending_.held) {
    pending_.held = false;
    block_met = is_block_start(pending_.type, pending_.item);
    step(tables, pending_.type, pending_.item, prefaulting);
    any = true;
  }
  while (!finished_) {
    const int type = qvr_get_next_data(handle_);
    if (type == ITEM_NONE) {
      finished_ = true;
      break;
    }
    ALLF_DATA* item = qvr_get_float_data(handle_);
    if (item == nullptr) continue;  // unreadable: the converter skips it too
    if (one_block && block_met &&
        (is_block_start(type, *item) ||
         (block_ended && TrialTracker::is_marker(type, *item)))) {
      trials_.close_before(type, *item, tables);
      trials_.end_read(tables, false);
      hold(type, *item);
      return true;
    }
    if (type == ITEM_RECORDING) {
      if (item->rec.state != 0)
        block_met = true;
      else
        block_ended = block_met;
    }
    step(tables, type, *item, prefaulting);
    any = true;
  }
  trials_.end_read(tables, finished_);
  return any;
}

// The record belongs to the library until its next read: it is copied, and
// a message's text with it.
void RecordingWalk::hold(int type, const ALLF_DATA& item) {
  pending_.held = true;
  pending_.type = type;
  pending_.item = item;
  if (type == ITEM_RECORDING || type == ITEM_SAMPLE ||
      item.fe.message == nullptr)
    return;
  const LSTRING* text = item.fe.message;
  const std::size_t head = offsetof(LSTRING, c);
  const std::size_t length = std::strlen(&text->c);
  pending_.message.assign(head + length + 1, '\0');
  std::memcpy(pending_.message.data(), text, head + length + 1);
  pending_.item.fe.message =
      reinterpret_cast<LSTRING*>(pending_.message.data());
}

void RecordingWalk::step(FrameTables& tables, int type, ALLF_DATA& item,
                         ColumnPrefault* prefault) {
  trials_.enter(type, item, tables);
  dispatch(tables, type, item, prefault);
  trials_.leave(type, item, tables);
}

// The walk's handlers of the item kinds, for the model's dispatch.
struct RecordingWalk::Handlers {
  RecordingWalk& walk;
  FrameTables& tables;
  ColumnPrefault* prefault;
  void event(FEVENT& ev, int) {
    add_event(tables, ev, walk.block_interval(), walk.state_, walk.options_);
  }
  void block_event(FEVENT& ev) {
    add_event(tables, ev, 0, walk.state_, walk.options_);
  }
  void recording(RECORDINGS& r) {
    walk.state_.raw_sample_mode = -1;
    walk.state_.in_block = false;
    if (r.state != 0)
      walk.block_start(tables.blocks, r);
    else
      walk.block_end(tables.blocks, r);
  }
  void sample(FSAMPLE& s) {
    // Samples outside a recording block have no line.
    if (!walk.state_.in_block || !walk.options_.samples) return;
    add_sample(tables.samples, s, walk.state_, walk.options_);
    const std::size_t rows = tables.samples.time.size();
    if (prefault != nullptr && rows % ColumnPrefault::kReportEvery == 0)
      prefault->advance(rows);
  }
};

void RecordingWalk::dispatch(FrameTables& tables, int type, ALLF_DATA& item,
                             ColumnPrefault* prefault) {
  Handlers handlers{*this, tables, prefault};
  qvr2asc::model::dispatch_item(handlers, type, item);
}

void RecordingWalk::block_start(BlockTable& blocks, const RECORDINGS& r) {
  state_.raw_sample_mode = -1;
  state_.block = r;
  state_.in_block = true;
  if (options_.events && block_has_events(r)) state_.event_kind = r.pos_type;
  int shown_kind = 0;
  if (options_.samples && block_has_samples(r)) {
    state_.sample_kind =
        qvr2asc::model::choose_sample_kind(options_.sample_kind, r.sflags);
    shown_kind = state_.sample_kind;
    if (declares_kind(r.sflags) && shown_kind != options_.sample_kind)
      notices_.push_back(std::string("preferred sample type ") +
                         kind_name(options_.sample_kind) +
                         " not available: using " + kind_name(shown_kind) +
                         " data");
    // The library computes a velocity pair per position kind for every
    // sample it delivers; the block's samples show one.
    if (options_.velocity)
      qvr_set_velocity_use(handle_, velocity_pair(state_.sample_kind));
  }
  open_block_row_ = static_cast<long>(blocks.start.size());
  add_block_row(blocks, r, r.time, shown_kind);
}

// The END line's resolution: the mean of what was collected since the last
// END line written.  Without events no END line is written and the sums run
// on into the next block.
void RecordingWalk::block_end(BlockTable& blocks, const RECORDINGS& r) {
  if (open_block_row_ < 0) {
    open_block_row_ = static_cast<long>(blocks.start.size());
    add_block_row(blocks, r, kNaN, 0);
  }
  auto row = static_cast<std::size_t>(open_block_row_);
  open_block_row_ = -1;
  blocks.end[row] = r.time;
  if (!options_.events) return;
  ResolutionSums& sums = state_.resolution;
  if (sums.count != 0) {
    blocks.res_x[row] = sums.x / sums.count;
    blocks.res_y[row] = sums.y / sums.count;
    sums = ResolutionSums{};
  }
}

unsigned RecordingWalk::block_interval() const {
  return qvr2asc::model::event_interval(state_.in_block, state_.block);
}

// A whole read reserves room for as many samples as the recording has
// sample items: one allocation per column instead of a doubling series
// (whose copies would double the peak memory).  Only samples outside every
// block (which have no row) or that cannot be read are left over, so the
// columns end where their reservation does and no huge page of theirs is
// left partly used.
void RecordingWalk::reserve_samples(SampleTable& t) const {
  if (!options_.samples) return;
  int count = qvr_get_sample_count(handle_);
  if (count <= 0) return;
  auto n = static_cast<std::size_t>(count);
  t.time.reserve(n);
  for (int e = 0; e < 2; ++e) {
    if (!(e == 0 ? options_.left : options_.right)) continue;
    t.x[e].reserve(n);
    t.y[e].reserve(n);
    t.pupil[e].reserve(n);
    if (options_.velocity) {
      t.vx[e].reserve(n);
      t.vy[e].reserve(n);
    }
  }
  if (options_.resolution) {
    t.res_x.reserve(n);
    t.res_y.reserve(n);
  }
}

// The reserved sample columns that have pages of their own (see
// column_allocator.h), to be faulted in while the walk runs.
std::vector<ColumnPrefault::Range> RecordingWalk::reserved_ranges(
    SampleTable& t) {
  std::vector<ColumnPrefault::Range> ranges;
  auto add = [&](auto& column) {
    const std::size_t size = sizeof(column[0]);
    const std::size_t bytes = column.capacity() * size;
    if (bytes >= kHugePage) ranges.push_back({column.data(), bytes, size});
  };
  add(t.time);
  for (int e = 0; e < 2; ++e) {
    add(t.x[e]);
    add(t.y[e]);
    add(t.pupil[e]);
    add(t.vx[e]);
    add(t.vy[e]);
  }
  add(t.res_x);
  add(t.res_y);
  return ranges;
}

}  // namespace qvrpy
