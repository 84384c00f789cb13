// Faults a block of fresh memory in on a thread of its own, before the index
// fills it.
//
// The scan appends tens of megabytes of index entries in blocks of one huge
// page.  On a virtual machine the first touch of memory the host has not
// backed yet is slow (well under a gigabyte a second, measured): a third of
// the scanning thread's time on an hour's recording, which that thread
// bounds once inflation has the other core.  The next block is therefore
// populated by the kernel (MADV_POPULATE_WRITE) while the current one
// fills.  The kernel never changes what a page holds once it is there, so
// the scan may write into a page before, while or after it is populated.
// The thread runs at a lower priority than the scan and inflation: it gets
// a small share of a core that they want, and all of one that no one wants.
// (Not at idle priority: with every core busy with other work, an idle
// thread may wait seconds for the time to finish a huge page, and the scan
// waits for it at its end.)  Where the kernel lacks the call, or the machine
// has a single core, nothing is done and the scan faults its pages in
// itself.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace qvr {

class BlockPrefault {
 public:
  BlockPrefault() = default;
  ~BlockPrefault() { stop(); }
  BlockPrefault(const BlockPrefault&) = delete;
  BlockPrefault& operator=(const BlockPrefault&) = delete;

  // Populates the `bytes` at `block` (at a page boundary), which must stay
  // mapped until stop() has returned.  Takes the place of a block handed
  // before and not yet begun.  The first call starts the thread (when there
  // is a core for it): a short scan never has one.
  void prepare(void* block, std::size_t bytes);
  // The thread's nice value.
  static constexpr int kNice = 10;
  // Stops (at the next huge page) and waits for the thread.
  void stop();

 private:
  void start();
  void run();
  // Populates the block in huge pages; stops early when asked to.
  void populate(char* block, std::size_t bytes);

  std::mutex lock;
  std::condition_variable wake;
  char* next = nullptr;
  std::size_t nextBytes = 0;
  bool stopping = false;
  bool started = false;
  std::thread thread;
};

}  // namespace qvr
