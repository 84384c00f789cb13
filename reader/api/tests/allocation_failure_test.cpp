// Running out of memory: each allocation of an opening fails in turn, and
// every one of those openings fails cleanly with the library's log line;
// each allocation of a walk through an open file, and of the trial calls,
// fails in turn, and every call returns its failure value with a log line
// instead of letting the exception out of the C interface (the sanitizers
// see any leak or bad access on the way out).
//
// The failures are injected by replacing the global operator new of this
// test program (and only of it: the replacements take their memory from
// malloc, which the sanitizers still watch).
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "memory_open.h"
#include "test_support.h"

namespace {

// Allocations still to succeed before one fails; negative: none fails.
int g_allowed = -1;
bool g_failed = false;

void* allocate(std::size_t n) {
  if (g_allowed == 0) {
    g_allowed = -1;
    g_failed = true;
    throw std::bad_alloc();
  }
  if (g_allowed > 0) --g_allowed;
  void* p = std::malloc(n != 0 ? n : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
  return operator new(n, t);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace qvr {
namespace {

// The last line the library logged, kept without allocating.
char g_lastLine[600];
void keepLine(char* line) {
  std::strncpy(g_lastLine, line, sizeof g_lastLine - 1);
}

// A block with samples, a fixation, a blink and a long message: a walk
// through it makes the sample queue, decodes events as it passes them and
// joins the message's pieces.
coretest::Bytes recording(bool compressed) {
  auto w = coretest::mxWriter(compressed);
  w.start_block(coretest::block(1000, 500));
  for (uint32_t t = 1000; t < 1100; t += 2) w.sample(coretest::gazeSample(t));
  w.event(qvrw::blank_event(ITEM_FIXATION_START, 0, 1010, 1010));
  w.event(qvrw::blank_event(ITEM_FIXATION_END, 0, 1010, 1040));
  w.event(qvrw::blank_event(ITEM_BLINK_START, 0, 1060, 1060));
  w.event(qvrw::blank_event(ITEM_BLINK_END, 0, 1060, 1070));
  w.long_message(1050, "3", std::string(300, 'x'), 40);
  w.end_block(1100);
  w.end_tag();
  return w.bytes();
}

TEST(AllocationFailure, EveryFailedAllocationFailsTheOpeningCleanly) {
  for (bool compressed : {false, true}) {
    const coretest::Bytes bytes = recording(compressed);
    qvr_set_log_function(&keepLine);
    int failures = 0;
    for (int allowed = 0;; ++allowed) {
      SCOPED_TRACE(testing::Message() << compressed << " " << allowed);
      g_lastLine[0] = '\0';
      g_failed = false;
      int rv = 0;
      g_allowed = allowed;
      QVRFILE* f = openRecordingInMemory(bytes.data(), bytes.size(), 2, 1, 1,
                                         nullptr, &rv);
      g_allowed = -1;
      if (!g_failed) {  // the opening needs fewer allocations: it is done
        ASSERT_NE(f, nullptr);
        qvr_close_file(f);
        break;
      }
      ++failures;
      ASSERT_EQ(f, nullptr);
      EXPECT_EQ(rv, -1);
      EXPECT_STREQ(g_lastLine, "std::bad_alloc\n");
    }
    qvr_set_log_function(nullptr);
    EXPECT_GT(failures, 20);
  }
}

// What a client does with an open file, each call's result noted in
// `results` (room made beforehand: the test allocates nothing meanwhile).
// The walk goes on to the end whatever a call gives.
void use(QVRFILE* f, std::vector<long>& results) {
  results.clear();
  const int count = qvr_get_element_count(f);
  for (int step = 0; step <= count; ++step) {
    const int type = qvr_get_next_data(f);
    results.push_back(type);
    if (type == ITEM_NONE) break;
    results.push_back(qvr_get_float_data(f) != nullptr);
  }
  results.push_back(qvr_get_sample_close_to_time(f, 1020) != nullptr);
  results.push_back(qvr_get_trial_count(f));
  results.push_back(qvr_jump_to_trial(f, 0));
  TRIAL trial;
  results.push_back(qvr_get_trial_header(f, &trial));
  BOOKMARK mark;
  results.push_back(qvr_set_bookmark(f, &mark));
}

TEST(AllocationFailure, EveryFailedAllocationOfReadingFailsItsCallCleanly) {
  const coretest::Bytes bytes = recording(false);
  qvr_set_log_function(&keepLine);
  std::vector<long> expected, got;
  expected.reserve(1000);
  got.reserve(1000);
  {
    int rv = 0;
    QVRFILE* f = openRecordingInMemory(bytes.data(), bytes.size(), 2, 1, 1,
                                       nullptr, &rv);
    ASSERT_NE(f, nullptr);
    use(f, expected);
    qvr_close_file(f);
  }
  int failures = 0;
  for (int allowed = 0;; ++allowed) {
    SCOPED_TRACE(allowed);
    int rv = 0;
    QVRFILE* f = openRecordingInMemory(bytes.data(), bytes.size(), 2, 1, 1,
                                       nullptr, &rv);
    ASSERT_NE(f, nullptr);
    g_lastLine[0] = '\0';
    g_failed = false;
    g_allowed = allowed;
    use(f, got);
    g_allowed = -1;
    qvr_close_file(f);
    if (!g_failed) {  // the calls need fewer allocations: all are done
      EXPECT_EQ(got, expected);
      break;
    }
    ++failures;
    // One call failed, logged, and the walk still reached the end.
    EXPECT_STREQ(g_lastLine, "Error std::bad_alloc \n");
    EXPECT_NE(got, expected);
    ASSERT_FALSE(got.empty());
  }
  qvr_set_log_function(nullptr);
  EXPECT_GT(failures, 5);
}

}  // namespace

}  // namespace qvr
