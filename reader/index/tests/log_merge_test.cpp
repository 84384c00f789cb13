// The merged order of items and log messages, over a scripted index: each
// case lists the index's items and the log's messages and the elements the
// merged stepping delivers, in order.
#include "log_merge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "log_message_record.h"
#include "message_log.h"
#include "message_log_writer.h"
#include "recording_support.h"

namespace qvr {

namespace {

using qvrw::MessageLogWriter;

struct Item {
  int type;
  UINT64 time;
  std::string text;  // messages only
  // When false, only decode() fails. Type and time are still answered, so the merge can place the
  // item before it finds that it cannot be read.
  bool readable = true;
};

// An index whose items are decoded from the script; stepping counts the
// items delivered.
class ScriptedIndex : public IndexStepper {
 public:
  explicit ScriptedIndex(std::vector<Item> items) : items_(std::move(items)) {}
  // One past the item delivered last: 0 before the first step, n + 1 once item n has been
  // delivered. Setting it to n therefore makes item n the next one.
  uint32_t position() const override { return pos_; }
  void setPosition(uint32_t n) override { pos_ = n; }
  std::size_t itemCount() const override { return items_.size(); }
  // Like itemTime(), this does not check n; the caller keeps it below itemCount().
  int itemType(uint32_t n) const override { return items_[n].type; }
  UINT64 itemTime(uint32_t n) const override { return items_[n].time; }
  // At the end the position stays where the caller asked. With two items, stepFrom(1) delivers the
  // second and leaves 2; stepFrom(2) then gives ITEM_NONE and still leaves 2, so repeated steps at
  // the end change nothing.
  int stepFrom(uint32_t n) override {
    if (n >= items_.size()) {
      pos_ = n;
      return ITEM_NONE;
    }
    pos_ = n + 1;
    return items_[n].type;
  }
  // Decodes the item before the position, and gives nullptr before the first step, past the end or
  // for an unreadable item. The result points into this object and is overwritten by the next
  // call.
  ALLF_DATA* decode() override {
    if (pos_ == 0 || pos_ > items_.size()) return nullptr;
    const Item& item = items_[pos_ - 1];
    if (!item.readable) return nullptr;
    // Clearing leaves the message pointer null for items that are not messages, which is how
    // describe() tells them apart.
    std::memset(&record_, 0, sizeof record_);
    std::memset(text_, 0, sizeof text_);
    record_.fe.type = static_cast<INT16>(item.type);
    record_.fe.sttime = static_cast<UINT32>(item.time);
    if (item.type == ITEM_MESSAGE) {
      auto* s = reinterpret_cast<LSTRING*>(text_);
      // The length counts the closing zero. The copy below leaves that zero out; it comes from the
      // cleared buffer, so a scripted text has to be shorter than the room in text_.
      s->len = static_cast<INT16>(item.text.size() + 1);
      std::memcpy(text_ + offsetof(LSTRING, c), item.text.c_str(),
                  item.text.size());
      record_.fe.message = s;
    }
    return &record_;
  }

 private:
  std::vector<Item> items_;
  uint32_t pos_ = 0;
  ALLF_DATA record_{};
  unsigned char text_[600] = {};
};

// A log file read back.
class Log {
 public:
  // The log goes through a real file, so the merge tests use messages as MessageLog itself reads
  // them.
  explicit Log(MessageLogWriter w) {
    file_.write(std::vector<std::uint8_t>(w.text().begin(), w.text().end()));
    log_ = MessageLog::read(file_.path());
  }
  const MessageLog& get() const { return *log_; }

 private:
  // Declared before log_, so the log is destroyed first and the file outlives it.
  coretest::TempFile file_;
  std::unique_ptr<MessageLog> log_;
};

// A log of messages at tracker times, its first sync line at tracker time
// 10; a null text stands for a further sync line (a message holding
// "TRACKER_TIME") at that time, on the same clock.
MessageLogWriter logAt(
    std::initializer_list<std::pair<double, const char*>> messages) {
  MessageLogWriter w;
  // Log time 0 is tracker time 10, so tracker time is log time plus 10. A further sync line at
  // tracker time 1001 is written at log time 991, which keeps the same offset.
  w.sync(0, 10);
  for (const auto& [t, text] : messages) {
    if (text == nullptr)
      w.sync(t - 10, t);
    else
      w.message_at(t, text);
  }
  // The end line is needed: a log without one is read but not marked for merging.
  w.end(1e6);
  return w;
}

// "L<time><text>" for a log message (its text keeps its leading blank),
// "I<time> <text>" for a message of the index, "I<time> #<type>" for any
// other item.
std::string describe(int type, const ALLF_DATA* d, bool fromLog) {
  if (d == nullptr) return "unreadable #" + std::to_string(type);
  const FEVENT& fe = d->fe;
  std::string s = (fromLog ? "L" : "I") + std::to_string(fe.sttime);
  if (fe.message != nullptr) return s + (fromLog ? "" : " ") + &fe.message->c;
  return s + " #" + std::to_string(type);
}

// Steps to the end and describes each element directly after its step, since the record and
// atLogMessage() speak of the latest step only.
std::vector<std::string> walk(LogMerge& merge, ScriptedIndex& index) {
  std::vector<std::string> out;
  // The bound turns a merge that never reaches ITEM_NONE into a failure instead of a hang. The
  // scripts here deliver at most seven elements.
  for (int guard = 0; guard < 100; ++guard) {
    const int type = merge.getNextDataMergeWithLog(index);
    if (type == ITEM_NONE) return out;
    out.push_back(describe(type, merge.getFloatDataMergeWithLog(index),
                           merge.atLogMessage()));
  }
  ADD_FAILURE() << "the walk does not end";
  return out;
}

// The expected lists show a sample as "#200" because describe() prints the number of its type.
const Item sampleAt(UINT64 t) { return {ITEM_SAMPLE, t, ""}; }
const Item messageAt(UINT64 t, const char* text) {
  return {ITEM_MESSAGE, t, text};
}

// Where no TRACKER_TIME text or unreadable item is involved, the earlier element comes first, and
// on equal times the log message does, as at 3000 in the second case. The log is taken in its own
// order and never sorted: with 1015 written before 995, the message at 995 has to wait behind
// 1015, so both come out between the items at 1010 and 1020.
TEST(LogMerge, MergedOrder) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    MessageLogWriter log;
    // Each list opens with "L10 TRACKER_TIME 0 10", the first sync line that logAt() writes, which
    // is delivered like a message.
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"5 ms before an item comes before it, 5 ms after comes after it",
       {sampleAt(1000), sampleAt(1010)},
       logAt({{995, "early"}, {1005, "between"}, {1015, "late"}}),
       {"L10 TRACKER_TIME 0 10", "L995 early", "I1000 #200", "L1005 between",
        "I1010 #200", "L1015 late"}},
      {"1 ms before a file message comes before it, 1 ms after comes after it",
       {messageAt(1000, "file a"), messageAt(2000, "file b"),
        messageAt(3000, "file c")},
       logAt({{999, "just before"}, {2001, "just after"}, {3000, "same time"}}),
       {"L10 TRACKER_TIME 0 10", "L999 just before", "I1000 file a",
        "I2000 file b", "L2001 just after", "L3000 same time", "I3000 file c"}},
      {"a file message and a log message that both hold TRACKER_TIME are both "
       "left out",
       {messageAt(1000, "TRACKER_TIME file"), sampleAt(1004)},
       logAt({{1001, nullptr}}),
       {"L10 TRACKER_TIME 0 10", "I1004 #200"}},
      {"only the file message holds it: left out when it is the earlier one",
       {messageAt(1000, "TRACKER_TIME file"), sampleAt(1010)},
       logAt({{1002, "cue"}}),
       {"L10 TRACKER_TIME 0 10", "L1002 cue", "I1010 #200"}},
      {"only the file message holds it: the log message comes first when "
       "earlier",
       {messageAt(1000, "TRACKER_TIME file"), sampleAt(1010)},
       logAt({{999, "cue"}}),
       {"L10 TRACKER_TIME 0 10", "L999 cue", "I1000 TRACKER_TIME file",
        "I1010 #200"}},
      {"the log's last message holds TRACKER_TIME at most 2 ms before an item: "
       "left out",
       {sampleAt(1000), messageAt(1004, "plain"), sampleAt(1010)},
       logAt({{1002, nullptr}}),
       {"L10 TRACKER_TIME 0 10", "I1000 #200", "I1004 plain", "I1010 #200"}},
      {"the log's message holds TRACKER_TIME after the item: the item comes "
       "first",
       {messageAt(1000, "plain"), sampleAt(1010)},
       logAt({{1002, nullptr}}),
       {"L10 TRACKER_TIME 0 10", "I1000 plain", "L1002 TRACKER_TIME 0 1002",
        "I1010 #200"}},
      {"the last item comes even with a log message within 2 ms of it; later "
       "ones follow in "
       "log order",
       {sampleAt(1000), messageAt(1010, "last")},
       logAt({{1011, "close"}, {1500, "later"}, {1400, "earlier but after"}}),
       {"L10 TRACKER_TIME 0 10", "I1000 #200", "I1010 last", "L1011 close",
        "L1500 later", "L1400 earlier but after"}},
      {"log times that go backwards: each comes before the first item it "
       "precedes",
       {sampleAt(1000), sampleAt(1010), sampleAt(1020)},
       logAt({{1015, "later"}, {995, "earlier"}}),
       {"L10 TRACKER_TIME 0 10", "I1000 #200", "I1010 #200", "L1015 later",
        "L995 earlier", "I1020 #200"}},
      {"an item that cannot be read within 2 ms is passed over for the log "
       "message",
       {sampleAt(1000), {ITEM_MESSAGE, 1010, "lost", false}, sampleAt(1020)},
       logAt({{1010, "kept"}}),
       {"L10 TRACKER_TIME 0 10", "I1000 #200", "L1010 kept", "I1020 #200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log(c.log);
    LogMessageRecord record;
    // Made after the log and the record it is given, so it is destroyed before them.
    LogMerge merge(log.get(), record);
    ScriptedIndex index(c.items);
    EXPECT_EQ(walk(merge, index), c.expected);
    // The end stays the end.
    EXPECT_EQ(merge.getNextDataMergeWithLog(index), ITEM_NONE);
  }
}

TEST(LogMerge, FoundAgainByTimeAfterAJump) {
  Log log(logAt({{995, "a"}, {1005, "b"}, {1015, "c"}}));
  LogMessageRecord record;
  LogMerge merge(log.get(), record);
  ScriptedIndex index({sampleAt(1000), sampleAt(1010), sampleAt(1020)});
  // Takes both streams to their end, so the jump below goes backwards.
  walk(merge, index);
  // To the second item: the log messages before it are not delivered again.
  index.setPosition(1);
  // setPosition() moves the index alone; the place in the log belongs to the merge and has to be
  // found again from the item's time. Next is the item at 1010, so "a" at 995 and "b" at 1005 are
  // behind it and "c" at 1015 is still to come.
  merge.findAgain();
  EXPECT_EQ(walk(merge, index),
            (std::vector<std::string>{"I1010 #200", "L1015 c", "I1020 #200"}));
  // Back to the start of the stream.
  index.setPosition(0);
  merge.restart();
  // Seven elements: the sync line, three messages and three items.
  EXPECT_EQ(walk(merge, index).size(), 7u);
}

TEST(LogMerge, RecordStaysUntilTheNextStep) {
  Log log(logAt({{995, "a"}}));
  LogMessageRecord record;
  LogMerge merge(log.get(), record);
  ScriptedIndex index({sampleAt(1000)});
  EXPECT_EQ(merge.getFloatDataMergeWithLog(index),
            nullptr);  // before the first step
  // Delivers the sync line at 10, so it takes the second step to reach "a" at 995.
  merge.getNextDataMergeWithLog(index);
  EXPECT_EQ(merge.getNextDataMergeWithLog(index), ITEM_MESSAGE);
  const ALLF_DATA* first = merge.getFloatDataMergeWithLog(index);
  // Fetching does not advance: a second fetch without a step gives the same record.
  EXPECT_EQ(merge.getFloatDataMergeWithLog(index), first);
  EXPECT_TRUE(merge.atLogMessage());
  EXPECT_EQ(merge.getNextDataMergeWithLog(index), ITEM_SAMPLE);
  EXPECT_FALSE(merge.atLogMessage());
}

}  // namespace

}  // namespace qvr
