#include "block_prefault.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#if defined(__linux__)
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "item_vector.h"

namespace qvr {

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23  // older C libraries lack the name
#endif

void BlockPrefault::start() {
  started = true;
#if defined(__linux__)
  // With one core the thread would only take turns with the scan.
  if (std::thread::hardware_concurrency() < 2) return;
  try {
    thread = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the scan faults its pages in itself.
  } catch (const std::bad_alloc&) {
  }
#endif
}

void BlockPrefault::stop() {
  {
    std::lock_guard<std::mutex> hold(lock);
    stopping = true;
  }
  wake.notify_one();
  if (thread.joinable()) thread.join();
}

void BlockPrefault::prepare(void* block, std::size_t bytes) {
  if (!started) start();
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(lock);
    next = static_cast<char*>(block);
    nextBytes = bytes;
  }
  wake.notify_one();
}

void BlockPrefault::run() {
#if defined(__linux__)
  pthread_setname_np(pthread_self(), "qvr-prefault");
  // Below the scan and inflation (see the header).
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNice);
#endif
  for (;;) {
    char* block;
    std::size_t bytes;
    {
      std::unique_lock<std::mutex> hold(lock);
      wake.wait(hold, [this] { return stopping || next != nullptr; });
      if (stopping) return;
      block = std::exchange(next, nullptr);
      bytes = nextBytes;
    }
    populate(block, bytes);
  }
}

void BlockPrefault::populate(char* block, std::size_t bytes) {
#if defined(__linux__)
  constexpr std::size_t step = indexmemory::kLargeBlock;
  for (std::size_t done = 0; done < bytes; done += step) {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (stopping) return;
    }
    if (madvise(block + done, std::min(step, bytes - done),
                MADV_POPULATE_WRITE) != 0)
      return;  // not offered here; the scan faults the pages in itself
  }
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace qvr
