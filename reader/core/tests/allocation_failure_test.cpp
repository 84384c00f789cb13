// Openings that run out of memory: each allocation of an opening fails in
// turn, and every one of those openings fails cleanly with the library's
// log line (the sanitizers see any leak or bad access on the way out).
//
// The failures are injected by replacing the global operator new of this
// test program (and only of it: the replacements take their memory from
// malloc, which the sanitizers still watch).
#include <cstdlib>
#include <cstring>
#include <new>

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
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// The last line the library logged, kept without allocating.
char g_lastLine[600];
void keepLine(char* line) {
  std::strncpy(g_lastLine, line, sizeof g_lastLine - 1);
}

TEST(AllocationFailure, EveryFailedAllocationFailsTheOpeningCleanly) {
  for (bool compressed : {false, true}) {
    auto w = coretest::mxWriter(compressed);
    w.start_block(coretest::block(1000, 500));
    for (uint32_t t = 1000; t < 1100; t += 2) w.sample(coretest::gazeSample(t));
    w.event(qvrw::blank_event(ITEM_FIXATION_START, 0, 1010, 1010));
    w.event(qvrw::blank_event(ITEM_FIXATION_END, 0, 1010, 1040));
    w.long_message(1050, "3", std::string(300, 'x'), 40);
    w.end_block(1100);
    w.end_tag();
    const coretest::Bytes bytes = w.bytes();
    qvr_set_log_function(&keepLine);
    int failures = 0;
    for (int allowed = 0;; ++allowed) {
      SCOPED_TRACE(testing::Message() << compressed << " " << allowed);
      g_lastLine[0] = '\0';
      g_failed = false;
      int rv = 0;
      g_allowed = allowed;
      QVRFILE* f = openRecordingInMemory(bytes.data(), bytes.size(), 2, 1, 1, nullptr, &rv);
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

}  // namespace
