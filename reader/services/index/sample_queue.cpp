// The sample queue: batch reads from the item stream, lookup by key and the
// velocity window of a delivered sample.
#include "sample_queue.h"

#include <algorithm>
#include <new>

#include "qvr.h"
#include "velocity.h"

namespace {

// Key intervals of 2000, 1000, 500 and 250 samples per second: only these
// allow a sample's position in the queue to be guessed from its key.
bool guessableInterval(UINT64 d) { return d == 1 || d == 2 || d == 4 || d == 8; }

// The word fields of a sample whose record is not (or no longer) trusted:
// both eyes, no data groups, no head data.
void resetWords(FSAMPLE& s) {
  for (int i = 0; i < 8; ++i) s.hdata[i] = 0x7FFF;
  s.flags = 0xC000;
  s.input = 0;
  s.buttons = 0;
  s.errors = 0;
  s.htype = 0x7FFF;
}

// A sample for a gap that the scan filled: every number missing.
FSAMPLE gapSample(UINT64 key) {
  constexpr float M = MISSING_VALUE;
  FSAMPLE s{};
  s.time = static_cast<UINT32>(key / 2);
  for (int e = 0; e < 2; ++e) {
    s.px[e] = s.py[e] = s.hx[e] = s.hy[e] = s.pa[e] = s.gx[e] = s.gy[e] = M;
    s.gxvel[e] = s.gyvel[e] = s.hxvel[e] = s.hyvel[e] = M;
    s.rxvel[e] = s.ryvel[e] = s.fgxvel[e] = s.fgyvel[e] = M;
    s.fhxvel[e] = s.fhyvel[e] = s.frxvel[e] = s.fryvel[e] = M;
    s.unused_headInSpaceX[e] = s.unused_headInSpaceY[e] = M;
    s.ex[e] = s.ey[e] = s.emajor[e] = s.eminor[e] = s.eangle[e] = M;
  }
  s.rx = s.ry = M;
  for (int a = 0; a < 3; ++a) {
    s.eyeInHeadX[a] = s.eyeInHeadY[a] = M;
    s.headRotation[a] = s.headPosition[a] = M;
  }
  s.headInSpaceX = s.headInSpaceY = M;
  s.hrgx = s.hrgy = s.ergx = s.ergy = M;
  resetWords(s);
  return s;
}

}  // namespace

SampleQueue::SampleQueue(SampleSource& in) : combfile(in) {}

void SampleQueue::growStore() {
  const std::size_t items = combfile.itemCount();
  const int slots = store == nullptr && items < static_cast<std::size_t>(kCapacity)
                        ? static_cast<int>(items) + 1
                        : kStore;
  auto* larger = static_cast<QueuedSample*>(std::calloc(slots, sizeof(QueuedSample)));
  if (larger == nullptr) throw std::bad_alloc();
  std::copy(sqbuf, sqbuf + sqsize, larger);
  store.reset(larger);
  storeSlots = slots;
  sqbuf = larger;
}

void SampleQueue::clear() {
  // Slots outside the queue are always zero, so only the used ones need it.
  std::fill(sqbuf, sqbuf + sqsize, QueuedSample{});
  sqsize = 0;
  sqbuf = store.get();
  last_pupil[0] = last_pupil[1] = 1000.0f;
}

void SampleQueue::shiftQueue() {
  const int n = std::min(kShift, sqsize);
  std::fill(sqbuf, sqbuf + n, QueuedSample{});
  sqbuf += n;
  sqsize -= n;
  if (sqsize == 0) sqbuf = store.get();
  if (sqbuf != store.get() && (sqbuf - store.get()) + kCapacity > storeSlots) compact();
}

void SampleQueue::compact() {
  QueuedSample* front = store.get();
  std::copy(sqbuf, sqbuf + sqsize, front);
  // The old slots not overwritten by the move become free.
  std::fill(std::max(sqbuf, front + sqsize), sqbuf + sqsize, QueuedSample{});
  sqbuf = front;
}

// The key interval between neighbouring samples: taken from the first two,
// or from the last two when the first pair straddles a gap.
UINT64 SampleQueue::interval() const {
  UINT64 d = sqbuf[1].timeStamp - sqbuf[0].timeStamp;
  if (d > 8) d = sqbuf[sqsize - 1].timeStamp - sqbuf[sqsize - 2].timeStamp;
  return d;
}

bool SampleQueue::isOutOfBoundsToAdd(UINT64 tm) const {
  if (sqsize == 0) return false;
  if (tm < sqbuf[0].timeStamp) return true;
  const UINT64 last = sqbuf[sqsize - 1].timeStamp;
  if (tm <= last) return false;
  if (sqsize < 3) return true;
  return last + interval() < tm;
}

bool SampleQueue::addSample(const FSAMPLE& s, UINT64 timeStamp) {
  if (sqsize >= kCapacity) return false;
  nextSlot().fs = s;
  return addNextSlot(timeStamp);
}

bool SampleQueue::addNextSlot(UINT64 timeStamp) {
  if (sqsize >= kCapacity) return false;
  QueuedSample& q = sqbuf[sqsize];
  if (sqsize > 0 && sqbuf[sqsize - 1].timeStamp >= timeStamp) {
    zeroSlot(q);
    return false;
  }
  q.timeStamp = timeStamp;
  const FSAMPLE& s = q.fs;
  // A sample whose record has no pupil size is delivered with the last
  // sizes seen in the file (1000 before any), never with stale buffer bytes.
  if ((s.flags & SAMPLE_PUPILSIZE) != 0) {
    last_pupil[0] = s.pa[0];
    last_pupil[1] = s.pa[1];
  } else {
    q.fs.pa[0] = last_pupil[0];
    q.fs.pa[1] = last_pupil[1];
  }
  ++sqsize;
  return true;
}

int SampleQueue::quickCheck(UINT64 time) const {
  if (sqsize == 0) return -1;
  const UINT64 first = sqbuf[0].timeStamp;
  const UINT64 last = sqbuf[sqsize - 1].timeStamp;
  if (time == first) return 0;
  if (time == last) return sqsize - 1;
  if (time <= first || time >= last || sqsize < 3) return -1;
  const UINT64 d = interval();
  if (!guessableInterval(d)) return -1;

  // From the front, from the back, and from the back at the last interval
  // (a gap near the front shifts the first guess).
  const INT64 lastPos = sqsize - 1;
  const UINT64 tail = last - time;
  const UINT64 lastStep = last - sqbuf[sqsize - 2].timeStamp;
  const UINT64 fromFront = (time - first) / d;
  const INT64 guesses[3] = {
      fromFront < UINT64(kCapacity) ? INT64(fromFront) : -1,
      lastPos - INT64(std::min<UINT64>(tail / d, kCapacity)),
      lastPos - INT64(std::min<UINT64>(tail / lastStep, kCapacity)),
  };
  for (INT64 p : guesses)
    if (p >= 0 && p < sqsize && sqbuf[p].timeStamp == time)
      return static_cast<int>(p);
  return -1;
}

const QueuedSample* SampleQueue::getOldSample(UINT64 time, int* pos) const {
  const int p = quickCheck(time);
  if (pos != nullptr) *pos = p;
  return p >= 0 ? &sqbuf[p] : nullptr;
}

const QueuedSample* SampleQueue::getOldSampleSlow(UINT64 time,
                                                  int* pos) const {
  // Keys are strictly increasing, so a bisection finds what a scan would.
  const QueuedSample* begin = sqbuf;
  const QueuedSample* end = sqbuf + sqsize;
  const QueuedSample* it = std::lower_bound(
      begin, end, time,
      [](const QueuedSample& q, UINT64 t) { return q.timeStamp < t; });
  const int p = (it != end && it->timeStamp == time) ? int(it - sqbuf) : -1;
  if (pos != nullptr) *pos = p;
  return p >= 0 ? &sqbuf[p] : nullptr;
}

bool SampleQueue::readRealSample(FSAMPLE& out, UINT32 expectedTime) {
  for (;;) {
    const RecordRead r = combfile.readNextRecord(out, expectedTime);
    switch (r.kind) {
      case RecordKind::Sample:
        return true;
      case RecordKind::Event:
        continue;
      case RecordKind::BlockEnd:
        return false;
      case RecordKind::EventFailed:
        print_log("error reading qvr file 4   %d %ld\n", r.result,
                  static_cast<long>(r.filePos));
        return false;
      case RecordKind::SampleFailed:
        print_log("error reading qvr file 5\n");
        combfile.raise("Error reading Sample - type");
    }
  }
}

void SampleQueue::batchRead(std::size_t index) {
  const std::size_t count = combfile.itemCount();
  if (index >= count) return;
  const QueueItem start = combfile.item(index);
  if (start.type != ITEM_SAMPLE) return;
  if (isOutOfBoundsToAdd(start.key))
    clear();
  else
    shiftQueue();

  // The index and the file are walked together.  After a gap sample (and at
  // the start) the stream is put on the next real sample's record and its
  // time is given, because a time increment needs the sample before it.
  bool reposition = true;
  const bool repairs = combfile.repairsOn();
  for (std::size_t i = index; i < count && sqsize < kCapacity; ++i) {
    const QueueItem it = combfile.item(i);
    if (it.type == ITEM_SAMPLES_END || it.type == ITEM_EVENTS_END) break;
    if (it.type != ITEM_SAMPLE) continue;
    const UINT32 keyTime = static_cast<UINT32>(it.key / 2);
    // Built in place in the free slot after the queue, which is zero.
    QueuedSample& slot = nextSlot();
    FSAMPLE& s = slot.fs;
    if (it.made) {
      s = gapSample(it.key);
      reposition = true;
    } else {
      UINT32 expected = 0;
      if (reposition) {
        combfile.positionAt(i);
        expected = keyTime;
        reposition = false;
      }
      bool read;
      try {
        read = readRealSample(s, expected);
      } catch (...) {
        zeroSlot(slot);  // the queue stays as it was
        throw;
      }
      if (!read) {
        zeroSlot(slot);
        break;
      }
      if (s.time != keyTime && repairs) {
        s.time = keyTime;
        resetWords(s);
      }
    }
    addNextSlot(it.key);
  }
}

const QueuedSample* SampleQueue::getSample(std::size_t index) {
  if (index >= combfile.itemCount()) return nullptr;
  const QueueItem it = combfile.item(index);
  if (it.type != ITEM_SAMPLE) return nullptr;

  int p = quickCheck(it.key);
  if (p >= 0 && p <= kLastServed) return &sqbuf[p];
  // Not queued, or too near the end for its velocity window: read on.
  batchRead(index);
  if (getOldSample(it.key, &p) == nullptr) getOldSampleSlow(it.key, &p);
  if (p >= 0) return &sqbuf[p];
  clear();
  batchRead(index);
  return getOldSample(it.key, &p);
}

void SampleQueue::setVelocity(FSAMPLE& s, UINT64 timeStamp, float defaultRx,
                              float defaultRy, int sampleRate) const {
  if (velocityUse == 0) return;
  const int revision = combfile.vorsanRevision();
  constexpr int kMiddle = kWindow / 2;
  const FSAMPLE* window[kWindow] = {};
  window[kMiddle] = &s;
  if (sampleRate > 0) {
    const float period = 1000.0f / static_cast<float>(sampleRate);
    // Only the neighbours the model reads are looked up.
    const int span = std::min(kMiddle, velocityHalfSpan(revision, sampleRate));
    for (int k = 1; k <= span; ++k) {
      // Key units are half milliseconds; the step is truncated as the
      // tracker does.
      const auto step =
          static_cast<UINT64>(static_cast<float>(k) * period * 2.0f);
      const QueuedSample* before =
          step <= timeStamp ? getOldSample(timeStamp - step, nullptr) : nullptr;
      const QueuedSample* after = getOldSample(timeStamp + step, nullptr);
      window[kMiddle - k] = before != nullptr ? &before->fs : nullptr;
      window[kMiddle + k] = after != nullptr ? &after->fs : nullptr;
    }
  }

  // The pairs in the order of their QVR_VELOCITY_* bits.
  static constexpr int kTypes[3] = {kGazePosition, kHrefPosition, kRawPosition};
  for (int eye = 0; eye < 2; ++eye) {
    const unsigned mask = eye == 0 ? SAMPLE_LEFT : SAMPLE_RIGHT;
    if ((s.flags & mask) == 0) continue;
    float* const xs[6] = {s.gxvel, s.hxvel, s.rxvel, s.fgxvel, s.fhxvel, s.frxvel};
    float* const ys[6] = {s.gyvel, s.hyvel, s.ryvel, s.fgyvel, s.fhyvel, s.fryvel};
    for (int pair = 0; pair < 6; ++pair) {
      if ((velocityUse & (1u << pair)) == 0) continue;
      const VelocityPair v =
          getVelocity(pair >= 3, kTypes[pair % 3], sampleRate, defaultRx,
                      defaultRy, window, kWindow, eye, revision);
      xs[pair][eye] = v.x;
      ys[pair][eye] = v.y;
    }
  }
}
