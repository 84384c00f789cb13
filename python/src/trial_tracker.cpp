/*
 * Splits the rows of a read into runs that each carry a trial label, and gathers each trial's
 * times, variables and results from the items walked past. Message and block handlers open trials
 * through begin and set_label, and a run starts at the row counts the tables hold at that moment,
 * so the calls must come in stream order. What follows a block end stays undecided until the next
 * marker, block or end of reading, when settle_tail keeps it or takes it out. A read's end then
 * replaces labels with final numbers, which table() reports.
 */
#include "trial_tracker.h"

#include <cstring>
#include <utility>

namespace qvrpy {

namespace {

const char kMarker[] = "TRIALID";
const char kVariable[] = "!V TRIAL_VAR";
const char kResult[] = "TRIAL_RESULT";

const char* message_text(const FEVENT& ev) {
  return ev.message != nullptr && ev.message->len > 0 ? &ev.message->c
                                                      : nullptr;
}

// A start marker as the library's trial collection tells one: the text holds
// "TRIALID" and is no display command ("!V").
const char* marker_in(const char* text) {
  // The marker may stand anywhere in the text, so a leading time offset does no harm.
  if (text == nullptr || std::strstr(text, "!V") != nullptr) return nullptr;
  return std::strstr(text, kMarker);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// `s` without the spaces around it.
std::string trimmed(const char* s) {
  // Text made up of spaces alone gives an empty string, because the second loop stops at s.
  const char* end = s + std::strlen(s);
  while (*s != '\0' && is_space(*s)) ++s;
  while (end > s && is_space(end[-1])) --end;
  return std::string(s, end);
}

std::uint64_t rows_of(const FrameTables& t, int frame) {
  switch (frame) {
    case kSampleRows:
      return t.samples.time.size();
    case kFixationRows:
      return t.fixations.times.eye.size();
    case kSaccadeRows:
      return t.saccades.times.eye.size();
    case kBlinkRows:
      return t.blinks.eye.size();
    case kMessageRows:
      return t.messages.time.size();
    case kButtonRows:
      return t.buttons.time.size();
    default:
      return t.inputs.time.size();
  }
}

void push_run(TrialRuns& runs, std::int32_t label, const FrameTables& t) {
  runs.trial.push_back(label);
  for (int f = 0; f < kTrialFrames; ++f) runs.rows[f].push_back(rows_of(t, f));
}

// True when no frame has gained a row since the last run began, so that run can be relabelled or
// reused instead of leaving one of zero length.
bool last_run_empty(const TrialRuns& runs, const FrameTables& t) {
  if (runs.trial.empty()) return false;
  for (int f = 0; f < kTrialFrames; ++f)
    if (runs.rows[f].back() != rows_of(t, f)) return false;
  return true;
}

}  // namespace

// The first run takes the label still in force, so a trial left open by the previous read carries
// on in the new tables.
void TrialTracker::start_read(FrameTables& tables) {
  push_run(tables.trial_runs, label_, tables);
}

bool TrialTracker::is_marker(int type, const ALLF_DATA& item) {
  return type == ITEM_MESSAGE && marker_in(message_text(item.fe)) != nullptr;
}

void TrialTracker::message(const FEVENT& ev, FrameTables& tables) {
  const char* text = message_text(ev);
  if (text == nullptr) return;
  if (const char* marker = marker_in(text)) {
    // A second TRIALID before any block changes nothing, as in the
    // library's collection.
    if (label_ != 0 && !block_passed_) return;
    markers_ = true;
    settle_tail(true, tables);
    // The old trial ends where the new one starts. This must precede begin, which moves label_ on
    // to the new trial.
    if (label_ != 0)
      trials_[static_cast<std::size_t>(label_ - 1)].end = ev.sttime;
    begin(ev.sttime, true, marker + sizeof kMarker - 1, tables);
    return;
  }
  if (label_ == 0) return;
  Trial& trial = trials_[static_cast<std::size_t>(label_ - 1)];
  // "!V TRIAL_VAR <name> <value>" and "TRIAL_RESULT <value>", after a time
  // offset if the message has one.
  if (const char* v = std::strstr(text, kVariable)) {
    const char* name = v + sizeof kVariable - 1;
    // A space must follow, so a longer word such as "!V TRIAL_VARS" sets nothing. "!V TRIAL_VAR
    // cond  left " gives the name "cond" and the value "left"; a name alone gets an empty value.
    if (!is_space(*name)) return;
    while (is_space(*name)) ++name;
    const char* name_end = name;
    while (*name_end != '\0' && !is_space(*name_end)) ++name_end;
    if (name_end == name) return;
    trial.variables.emplace_back(std::string(name, name_end),
                                 trimmed(name_end));
  } else if (const char* r = std::strstr(text, kResult)) {
    trial.results.push_back(trimmed(r + sizeof kResult - 1));
  }
}

void TrialTracker::block_start(const RECORDINGS& r, FrameTables& tables) {
  // Comes before the label test below, since settling the tail can set label_ back to 0.
  settle_tail(false, tables);
  block_passed_ = true;
  // Without TRIALID messages (so far) the block begins a trial; with them,
  // a block that starts while none runs belongs to none.
  if (label_ == 0 && !markers_) begin(r.time, false, nullptr, tables);
}

void TrialTracker::block_end(const RECORDINGS& r, FrameTables& tables) {
  if (label_ == 0 || tail_run_ >= 0) return;
  Trial& trial = trials_[static_cast<std::size_t>(label_ - 1)];
  trial.end = r.time;
  tail_end_ = r.time;
  // These sizes let settle_tail drop whatever messages add after the block, should the tail turn
  // out not to belong to the trial.
  tail_variables_ = trial.variables.size();
  tail_results_ = trial.results.size();
  TrialRuns& runs = tables.trial_runs;
  // The tail gets a run of its own under the same label, so it can later be set to 0 without
  // touching the block's rows.
  if (!last_run_empty(runs, tables)) push_run(runs, label_, tables);
  tail_run_ = static_cast<long>(runs.trial.size()) - 1;
}

// Settles the tail while `tables` still holds the runs that tail_run_ indexes; the next read
// starts with fresh ones. No trial is begun here.
void TrialTracker::close_before(int type, const ALLF_DATA& item,
                                FrameTables& tables) {
  if (type == ITEM_RECORDING && item.rec.state != 0) {
    settle_tail(false, tables);
  } else if (is_marker(type, item) && tail_run_ >= 0) {
    settle_tail(true, tables);
    trials_[static_cast<std::size_t>(label_ - 1)].end = item.fe.sttime;
  }
}

void TrialTracker::settle_tail(bool in_trial, FrameTables& tables) {
  if (tail_run_ < 0) return;
  const long from = tail_run_;
  // Cleared for both outcomes; a tail that is kept needs no other change, as its rows already
  // carry the trial's label.
  tail_run_ = -1;
  if (in_trial) return;
  Trial& trial = trials_[static_cast<std::size_t>(label_ - 1)];
  trial.end = tail_end_;
  trial.variables.resize(tail_variables_);
  trial.results.resize(tail_results_);
  TrialRuns& runs = tables.trial_runs;
  for (std::size_t i = static_cast<std::size_t>(from); i < runs.trial.size();
       ++i)
    runs.trial[i] = 0;
  label_ = 0;
}

void TrialTracker::begin(double time, bool marker, const char* id,
                         FrameTables& tables) {
  Trial trial;
  trial.start = trial.end = time;
  trial.marker = marker;
  if (id != nullptr) trial.id = trimmed(id);
  trials_.push_back(std::move(trial));
  // Labels are positions in trials_ plus one, which leaves 0 free for rows outside trials.
  set_label(static_cast<std::int32_t>(trials_.size()), tables);
}

void TrialTracker::set_label(std::int32_t label, FrameTables& tables) {
  if (label == label_) return;
  label_ = label;
  TrialRuns& runs = tables.trial_runs;
  if (last_run_empty(runs, tables))
    runs.trial.back() = label;
  else
    push_run(runs, label, tables);
}

void TrialTracker::end_read(FrameTables& tables, bool finished) {
  if (finished && label_ != 0) {
    Trial& trial = trials_[static_cast<std::size_t>(label_ - 1)];
    // The last TRIALID trial runs to the end of the recording; a block's
    // trial ends with its block.
    if (tail_run_ < 0 || trial.marker) trial.end = last_time_;
    settle_tail(trial.marker, tables);
  }
  for (Trial& trial : trials_) {
    if (trial.number >= 0) continue;
    // Once a marker has been met, trials begun by a block get 0. With a block trial labelled 1 and
    // marker trials 2 and 3, the numbers are 0, 1 and 2, and the runs follow. Numbers given by an
    // earlier read stay.
    trial.number = markers_ && !trial.marker ? 0 : ++numbered_;
  }
  for (std::int32_t& label : tables.trial_runs.trial)
    if (label > 0) label = trials_[static_cast<std::size_t>(label - 1)].number;
}

TrialTable TrialTracker::table() const {
  TrialTable t;
  for (const Trial& trial : trials_) {
    // Leaves out trials not yet numbered (-1) and those ruled out (0).
    if (trial.number <= 0) continue;
    t.trial.push_back(trial.number);
    t.start.push_back(trial.start);
    t.end.push_back(trial.end);
    t.id.add(trial.id.data(), trial.id.size());
    t.has_id.push_back(trial.marker ? 1 : 0);
    for (const auto& [name, value] : trial.variables) {
      t.variable_trial.push_back(trial.number);
      t.variable_name.add(name.data(), name.size());
      t.variable_value.add(value.data(), value.size());
    }
    for (const std::string& result : trial.results) {
      t.result_trial.push_back(trial.number);
      t.result.add(result.data(), result.size());
    }
  }
  return t;
}

}  // namespace qvrpy
