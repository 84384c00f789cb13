#include "trial_tracker.h"

#include <cstring>
#include <limits>
#include <utility>

namespace qvrpy {

namespace {

constexpr long kNever = std::numeric_limits<long>::max();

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
  if (text == nullptr || std::strstr(text, "!V") != nullptr) return nullptr;
  return std::strstr(text, kMarker);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// `s` without the spaces around it, as [begin, end).
std::pair<const char*, const char*> trimmed(const char* s) {
  const char* end = s + std::strlen(s);
  while (*s != '\0' && is_space(*s)) ++s;
  while (end > s && is_space(end[-1])) --end;
  return {s, end};
}

void add_text(TextColumn& column, const char* s) {
  auto [begin, end] = trimmed(s);
  column.add(begin, static_cast<std::size_t>(end - begin));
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

}  // namespace

TrialTracker::TrialTracker(TrialSpans spans) : spans_(std::move(spans)) {
  next_start_ = spans_.spans.empty() ? kNever : spans_.spans[0].start_index;
}

void TrialTracker::start_read(FrameTables& tables) {
  tables.trial_runs.trial.push_back(current_);
  for (auto& rows : tables.trial_runs.rows) rows.push_back(0);
}

bool TrialTracker::starts_kept(int type, const ALLF_DATA& item) const {
  if (!spans_.by_marker) return true;
  return type == ITEM_MESSAGE && marker_in(message_text(item.fe)) != nullptr;
}

void TrialTracker::begin(long position, int type, const ALLF_DATA& item,
                         FrameTables& tables) {
  // Past a start the walk did not stop at (an item it could not read), the
  // trial begins at the first item after it.
  while (next_ + 1 < spans_.spans.size() &&
         spans_.spans[next_ + 1].start_index <= position)
    ++next_;
  span_ = next_++;
  next_start_ =
      next_ < spans_.spans.size() ? spans_.spans[next_].start_index : kNever;
  if (!starts_kept(type, item)) {
    set_current(0, tables);
    return;
  }
  const TrialSpan& span = spans_.spans[span_];
  const auto number = static_cast<std::int32_t>(table_.trial.size() + 1);
  table_.trial.push_back(number);
  table_.start.push_back(span.start);
  table_.end.push_back(span.end);
  const char* marker = spans_.by_marker
                           ? marker_in(message_text(item.fe))
                           : nullptr;
  if (marker != nullptr) {
    add_text(table_.id, marker + sizeof kMarker - 1);
  } else {
    table_.id.add("", 0);
  }
  table_.has_id.push_back(marker != nullptr ? 1 : 0);
  set_current(number, tables);
}

void TrialTracker::block_end(const RECORDINGS& r, FrameTables& tables) {
  if (r.state != 0 || static_cast<double>(r.time) != spans_.spans[span_].end)
    return;
  const bool last = span_ + 1 == spans_.spans.size();
  if (last && spans_.by_marker) return;  // runs to the end of the recording
  set_current(0, tables);
}

// "!V TRIAL_VAR <name> <value>" and "TRIAL_RESULT <value>", after a time
// offset if the message has one.
void TrialTracker::note_message(const FEVENT& ev) {
  const char* text = message_text(ev);
  if (text == nullptr) return;
  if (const char* v = std::strstr(text, kVariable)) {
    const char* name = v + sizeof kVariable - 1;
    if (!is_space(*name)) return;
    while (is_space(*name)) ++name;
    const char* name_end = name;
    while (*name_end != '\0' && !is_space(*name_end)) ++name_end;
    if (name_end == name) return;
    table_.variable_trial.push_back(current_);
    table_.variable_name.add(name, static_cast<std::size_t>(name_end - name));
    add_text(table_.variable_value, name_end);
  } else if (const char* r = std::strstr(text, kResult)) {
    if (marker_in(text) != nullptr) return;
    table_.result_trial.push_back(current_);
    add_text(table_.result, r + sizeof kResult - 1);
  }
}

void TrialTracker::set_current(std::int32_t trial, FrameTables& tables) {
  if (trial == current_) return;
  current_ = trial;
  TrialRuns& runs = tables.trial_runs;
  // A run that holds no row yet is replaced.
  bool empty = runs.trial.size() > 0;
  for (int f = 0; f < kTrialFrames && empty; ++f)
    empty = runs.rows[f].back() == rows_of(tables, f);
  if (empty) {
    runs.trial.back() = trial;
    return;
  }
  runs.trial.push_back(trial);
  for (int f = 0; f < kTrialFrames; ++f)
    runs.rows[f].push_back(rows_of(tables, f));
}

TrialTable TrialTracker::table() const {
  TrialTable t = table_;
  if (spans_.by_marker && t.end.size() > 0 && current_ != 0 &&
      span_ + 1 == spans_.spans.size())
    t.end.back() = last_time_;
  return t;
}

}  // namespace qvrpy
