#include "trial_spans.h"

#include <string>

#include "recording_file.h"

namespace qvrpy {

namespace {

// The library keeps the marker, not a copy: it lives as long as the process.
char kTrialMarker[] = "TRIALID";

std::vector<TrialSpan> current_spans(QVRFILE* handle) {
  std::vector<TrialSpan> spans;
  const int count = qvr_get_trial_count(handle);
  for (int i = 0; i < count; ++i) {
    TRIAL trial{};
    if (qvr_jump_to_trial(handle, i) != 0 ||
        qvr_get_trial_header(handle, &trial) != 0)
      continue;
    TrialSpan span;
    span.start_index = qvr_get_element_index(handle);
    span.start = trial.starttime;
    span.end = trial.endtime;
    spans.push_back(span);
  }
  return spans;
}

bool same_times(const std::vector<TrialSpan>& a,
                const std::vector<TrialSpan>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].start != b[i].start || a[i].end != b[i].end) return false;
  return true;
}

}  // namespace

TrialSpans collect_trial_spans(QVRFILE* handle, bool message_log) {
  std::string scratch;  // "Set TrialEndMesage Empty", once per collection
  LogCapture capture(scratch);
  TrialSpans result;
  qvr_set_trial_identifier(handle, kTrialMarker, nullptr);
  std::vector<TrialSpan> by_marker = current_spans(handle);
  qvr_set_trial_identifier(handle, nullptr, nullptr);
  // With the position at the start, as the collection left it.
  BOOKMARK start{};
  const bool marked = qvr_set_bookmark(handle, &start) == 0;
  std::vector<TrialSpan> by_block = current_spans(handle);
  result.by_marker = !same_times(by_marker, by_block);
  result.spans = result.by_marker ? std::move(by_marker) : std::move(by_block);
  // A jump finds the message log's place again by time, where a collection
  // starts it afresh: with the log merged, collect once more.
  if (message_log || !marked)
    qvr_set_trial_identifier(handle, nullptr, nullptr);
  else
    qvr_goto_bookmark(handle, &start);
  return result;
}

}  // namespace qvrpy
