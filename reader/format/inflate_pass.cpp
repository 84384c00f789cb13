#include "inflate_pass.h"

#include <pthread.h>

#include <cstring>

namespace qvr {

InflatePass::InflatePass(InputStream& source, int64_t start, int64_t spacing,
                         bool readAhead)
    : cursor(source, start), spacing(spacing), readAhead(readAhead) {
  ended_ = cursor.ended();
}

InflatePass::~InflatePass() { stop(); }

size_t InflatePass::makeStep(unsigned char* dest,
                             std::unique_ptr<AccessPoint>& point) {
  const size_t n = cursor.step(dest);
  if (!cursor.ended() && cursor.produced() >= nextPoint) {
    // A point that finds no memory is tried again after the next call.
    point = cursor.accessPoint();
    if (point != nullptr) nextPoint = cursor.produced() + spacing;
  }
  return n;
}

size_t InflatePass::step(unsigned char* dest,
                         std::unique_ptr<AccessPoint>& point) {
  if (ended_) return 0;
  // Without a thread (a short stream, or none to be had) the call is made
  // here.
  if (!readAhead || (!thread.joinable() && !start())) {
    const size_t n = makeStep(dest, point);
    produced_ = cursor.produced();
    ended_ = cursor.ended();
    return n;
  }
  {
    std::unique_lock<std::mutex> hold(lock);
    if (taken == made) {
      readerWaits = true;
      slotReady.wait(hold, [this] {
        return made - taken >= kWakeAfter || (taken != made && finished);
      });
      readerWaits = false;
    }
  }
  Slot& slot = ring[taken % kAhead];
  const size_t n = slot.size;
  std::memcpy(dest, slot.bytes, n);
  point = std::move(slot.point);
  const std::exception_ptr error = std::move(slot.error);
  slot.error = nullptr;
  const bool last = slot.last;
  bool wake;
  {
    std::lock_guard<std::mutex> hold(lock);
    ++taken;
    wake = threadWaits && made - taken <= kAhead - kWakeAfter;
  }
  if (wake) slotFree.notify_one();
  produced_ += static_cast<int64_t>(n);
  if (last) {
    thread.join();  // it stopped after this slot
    ended_ = cursor.ended();
    // A failed call (an exception from the source) is thrown here, as it
    // would be without the thread; the next step calls again.
    if (error != nullptr) std::rethrow_exception(error);
  }
  return n;
}

void InflatePass::run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(lock);
      if (made - taken >= kAhead) {
        threadWaits = true;
        slotFree.wait(hold, [this] {
          return stopping || made - taken <= kAhead - kWakeAfter;
        });
        threadWaits = false;
      }
      if (stopping) return;
    }
    // The slot at `made` is the thread's until it is counted as made.
    Slot& slot = ring[made % kAhead];
    try {
      slot.size = makeStep(slot.bytes, slot.point);
    } catch (...) {
      slot.size = 0;
      slot.error = std::current_exception();
    }
    const bool last = cursor.ended() || slot.error != nullptr;
    slot.last = last;
    bool wake;
    {
      std::lock_guard<std::mutex> hold(lock);
      ++made;
      finished = last;
      wake = readerWaits && (made - taken >= kWakeAfter || last);
    }
    if (wake) slotReady.notify_one();
    if (last) return;
  }
}

bool InflatePass::start() {
  try {
    if (ring == nullptr) ring = std::make_unique<Slot[]>(kAhead);
    made = taken = 0;
    stopping = finished = false;
    thread = std::thread([this] { run(); });
#ifdef __linux__
    // Named, so that it shows apart from its reader in top and perf.
    pthread_setname_np(thread.native_handle(), "qvr-inflate");
#endif
    return true;
  } catch (const std::exception&) {  // no memory, or no thread
    return false;
  }
}

void InflatePass::stop() {
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(lock);
    stopping = true;
  }
  slotFree.notify_one();  // the thread may wait for room
  thread.join();
  // The calls made ahead are dropped with their access points.
  for (; taken != made; ++taken) {
    Slot& slot = ring[taken % kAhead];
    slot.point.reset();
    slot.error = nullptr;
  }
}

bool InflatePass::resume(const AccessPoint& point) {
  stop();
  const bool ok = cursor.resume(point);
  produced_ = cursor.produced();
  ended_ = cursor.ended();
  return ok;
}

}  // namespace qvr
