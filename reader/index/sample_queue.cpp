// The sample queue: batch reads from the item stream, lookup by key and the
// velocity window of a delivered sample.
#include "sample_queue.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "qvr.h"
#include "velocity.h"

namespace qvr {

namespace {

// Key intervals of 2000, 1000, 500 and 250 samples per second: only these
// allow a sample's position in the queue to be guessed from its key.
bool guessableInterval(UINT64 d) {
  return d == 1 || d == 2 || d == 4 || d == 8;
}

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

// ---- the store ----

void SampleQueue::growStore() {
  const std::size_t items = combfile.itemCount();
  const int from = front();
  const int live = stored - from;
  const int slots =
      store == nullptr && items < static_cast<std::size_t>(kCapacity)
          ? static_cast<int>(items) + 1
          : std::max(kStore, live + 1);
  std::unique_ptr<QueuedSample[], FreeStore> larger(
      static_cast<QueuedSample*>(std::calloc(slots, sizeof(QueuedSample))));
  std::unique_ptr<SlotSource[], FreeStore> largerSources(
      static_cast<SlotSource*>(std::calloc(slots, sizeof(SlotSource))));
  if (larger == nullptr || largerSources == nullptr) throw std::bad_alloc();
  if (live > 0) {
    std::copy(sqbuf, sqbuf + live, larger.get());
    std::copy(sources.get() + from, sources.get() + stored,
              largerSources.get());
  }
  store = std::move(larger);
  sources = std::move(largerSources);
  storeSlots = slots;
  sqbuf = store.get();
  stored = live;
  walkedFrom = std::max(0, walkedFrom - from);
  carried = CarriedRun{};
}

QueuedSample& SampleQueue::nextSlot() {
  if (store == nullptr || stored >= storeSlots) {
    if (store != nullptr && front() > 0)
      compact();
    else
      growStore();
  }
  return store[stored];
}

void SampleQueue::zeroSlots(int from, int to) {
  // One memset over the run: filling slot by slot from a zero value copies
  // each slot separately, which took several times as long.  All-zero bytes
  // are the zero value of every field (integers, floats).
  static_assert(std::is_trivially_copyable_v<QueuedSample>);
  if (from < to)
    std::memset(static_cast<void*>(store.get() + from), 0,
                static_cast<std::size_t>(to - from) * sizeof(QueuedSample));
}

void SampleQueue::compact() {
  const int from = front();
  const int live = stored - from;
  std::copy(store.get() + from, store.get() + stored, store.get());
  std::copy(sources.get() + from, sources.get() + stored, sources.get());
  // The old slots not overwritten by the move become free.
  zeroSlots(std::max(live, from), stored);
  sqbuf = store.get();
  stored = live;
  walkedFrom = std::max(0, walkedFrom - from);
  carried = CarriedRun{};
}

void SampleQueue::clear() {
  // Slots outside the stored samples are always zero, so only those need it.
  zeroSlots(front(), stored);
  sqsize = 0;
  sqbuf = store.get();
  stored = 0;
  walkedFrom = 0;
  walk = Walk{};
  carried = CarriedRun{};
  last_pupil[0] = last_pupil[1] = 1000.0f;
}

void SampleQueue::shiftQueue() {
  const int n = std::min(kShift, sqsize);
  zeroSlots(front(), front() + n);
  sqbuf += n;
  sqsize -= n;
  if (sqsize == 0 && stored == front()) {
    sqbuf = store.get();
    stored = 0;
    walkedFrom = 0;
    carried = CarriedRun{};
  }
}

void SampleQueue::dropReadAhead() {
  if (stored == queueEnd()) return;
  zeroSlots(queueEnd(), stored);
  stored = queueEnd();
  walk.valid = false;  // it no longer ends where the stored samples do
}

// ---- the queue ----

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
  // A sample from outside the walk: nothing after it can be read on.
  dropReadAhead();
  walk.valid = false;
  if (sqsize > 0 && sqbuf[sqsize - 1].timeStamp >= timeStamp) return false;
  QueuedSample& q = nextSlot();
  q.fs = s;
  q.timeStamp = timeStamp;
  sources[stored] = SlotSource{0, false, 0};
  ++stored;
  enter();
  return true;
}

void SampleQueue::enter() {
  FSAMPLE& s = sqbuf[sqsize].fs;
  // A sample whose record has no pupil size is delivered with the last
  // sizes seen in the file (1000 before any), never with stale buffer bytes.
  if ((s.flags & SAMPLE_PUPILSIZE) != 0) {
    last_pupil[0] = s.pa[0];
    last_pupil[1] = s.pa[1];
  } else {
    s.pa[0] = last_pupil[0];
    s.pa[1] = last_pupil[1];
  }
  ++sqsize;
}

void SampleQueue::fillQueue() {
  while (sqsize < kCapacity) {
    if (queueEnd() == stored && !readOne()) return;
    enter();
  }
}

void SampleQueue::restartAt(int p, const float pupil[2]) {
  const float carry[2] = {pupil[0], pupil[1]};  // may be last_pupil itself
  zeroSlots(front(), front() + p);
  sqbuf += p;
  sqsize -= p;
  // The samples up to the first with a pupil size of its own now carry
  // `carry`; those after it carry what they did.  The run set last time
  // is skipped when it carries the same, so that restarting one sample
  // further on each delivery does not go over the run again.
  const int end = queueEnd();
  int k = front();
  if (carried.from <= k && k < carried.to && carried.pupil[0] == carry[0] &&
      carried.pupil[1] == carry[1])
    k = std::min(carried.to, end);
  for (; k < end && (store[k].fs.flags & SAMPLE_PUPILSIZE) == 0; ++k) {
    store[k].fs.pa[0] = carry[0];
    store[k].fs.pa[1] = carry[1];
  }
  carried = CarriedRun{front(), k, {carry[0], carry[1]}};
  const float* const back = sqsize > 0 ? sqbuf[sqsize - 1].fs.pa : carry;
  last_pupil[0] = back[0];
  last_pupil[1] = back[1];
}

// ---- lookup by key ----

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
  // (a gap near the front shifts the first guess), each tried only when
  // the one before misses: this runs for every sample delivered, and the
  // first guess nearly always holds.  The interval is a power of two, so
  // its divisions are shifts.
  const auto holds = [&](INT64 p) {
    return p >= 0 && p < sqsize && sqbuf[p].timeStamp == time;
  };
  const int shift = std::countr_zero(d);
  const UINT64 fromFront = (time - first) >> shift;
  if (fromFront < UINT64(kCapacity) && holds(INT64(fromFront)))
    return static_cast<int>(fromFront);
  const INT64 lastPos = sqsize - 1;
  const UINT64 tail = last - time;
  INT64 p = lastPos - INT64(std::min<UINT64>(tail >> shift, kCapacity));
  if (holds(p)) return static_cast<int>(p);
  const UINT64 lastStep = last - sqbuf[sqsize - 2].timeStamp;
  p = lastPos - INT64(std::min<UINT64>(tail / lastStep, kCapacity));
  return holds(p) ? static_cast<int>(p) : -1;
}

const QueuedSample* SampleQueue::getOldSample(UINT64 time, int* pos) const {
  const int p = quickCheck(time);
  if (pos != nullptr) *pos = p;
  return p >= 0 ? &sqbuf[p] : nullptr;
}

const QueuedSample* SampleQueue::getOldSampleSlow(UINT64 time, int* pos) const {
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

// ---- the walk ----

bool SampleQueue::readRealSample(FSAMPLE& out, UINT32 expectedTime,
                                 INT64* filePos) {
  for (;;) {
    const RecordRead r = combfile.readNextRecord(out, expectedTime);
    switch (r.kind) {
      case RecordKind::Sample:
        *filePos = r.filePos;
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

void SampleQueue::walkFrom(std::size_t index) {
  dropReadAhead();
  walk = Walk{};
  walk.valid = true;
  walk.next = index;
  walk.state = combfile.decodingState();
  walkedFrom = stored;
  while (sqsize < kCapacity) {
    const Step step = walkStep();
    if (step == Step::Stopped) return;
    if (step == Step::Added) enter();
  }
}

// The index and the file are walked together.  After a gap sample (and at
// the start) the stream is put on the next real sample's record and its
// time is given, because a time increment needs the sample before it.
SampleQueue::Step SampleQueue::walkStep() {
  const std::size_t i = walk.next;
  if (i >= combfile.itemCount()) return Step::Stopped;
  const QueueItem it = combfile.item(i);
  if (it.type == ITEM_SAMPLES_END || it.type == ITEM_EVENTS_END)
    return Step::Stopped;
  if (it.type != ITEM_SAMPLE) {
    ++walk.next;
    return Step::Passed;
  }
  const UINT32 keyTime = static_cast<UINT32>(it.key / 2);
  // Built in place in the free slot after the stored samples, which is zero.
  QueuedSample& slot = nextSlot();
  FSAMPLE& s = slot.fs;
  bool reread = true;
  if (it.made) {
    s = gapSample(it.key);
    walk.reposition = true;
  } else {
    UINT32 expected = 0;
    if (walk.reposition) {
      combfile.positionAt(i);
      expected = keyTime;
      walk.onStream = true;
    } else if (!walk.onStream) {
      resumeWalk();
    }
    INT64 filePos = -1;
    bool read;
    try {
      read = readRealSample(s, expected, &filePos);
    } catch (...) {
      slot = QueuedSample{};  // the store stays as it was
      walk.onStream = false;
      throw;
    }
    if (!read) {
      slot = QueuedSample{};
      walk.onStream = false;  // a later walk meets the same end again
      walk.state = combfile.decodingState();
      return Step::Stopped;
    }
    reread = filePos == it.filePos && s.time == keyTime;
    walk.state = combfile.decodingState();
    walk.reposition = false;
    walk.lastRead = i;
    walk.lastReread = reread;
    if (s.time != keyTime && combfile.repairsOn()) {
      s.time = keyTime;
      resetWords(s);
    }
  }
  ++walk.next;
  // Keys not above the last one stored are dropped.
  if (stored > front() && store[stored - 1].timeStamp >= it.key) {
    slot = QueuedSample{};
    return Step::Passed;
  }
  slot.timeStamp = it.key;
  // A gap sample's state is that of the walk, in which the record after it
  // is read.
  sources[stored] = SlotSource{i, reread, walk.state};
  ++stored;
  return Step::Added;
}

bool SampleQueue::readOne() {
  for (;;) {
    const Step step = walkStep();
    if (step == Step::Added) return true;
    if (step == Step::Stopped) return false;
  }
}

void SampleQueue::resumeWalk() {
  // The walk's last record read again from its position gives the state
  // the walk had after it (canReadOn): the stream after that record, its
  // time the base of the next increment.
  const QueueItem last = combfile.item(walk.lastRead);
  combfile.positionAt(walk.lastRead);
  FSAMPLE scratch{};
  INT64 filePos = -1;
  walk.onStream =
      readRealSample(scratch, static_cast<UINT32>(last.key / 2), &filePos);
}

bool SampleQueue::canReadOn() const {
  return walk.valid && (walk.reposition || walk.lastReread) &&
         combfile.decodingState() == walk.state;
}

int SampleQueue::reusablePosition(std::size_t index, UINT64 key) const {
  if (!walk.valid || store == nullptr) return -1;
  const QueuedSample* begin = store.get() + std::max(front(), walkedFrom);
  const QueuedSample* end = store.get() + stored;
  const QueuedSample* it = std::lower_bound(
      begin, end, key,
      [](const QueuedSample& q, UINT64 t) { return q.timeStamp < t; });
  if (it == end || it->timeStamp != key) return -1;
  const SlotSource& src = sources[it - store.get()];
  if (src.item != index || !src.reread || src.state != combfile.decodingState())
    return -1;
  return static_cast<int>(it - sqbuf);
}

// ---- reading ----

void SampleQueue::batchRead(std::size_t index) {
  walk.onStream = false;
  const std::size_t count = combfile.itemCount();
  if (index >= count) return;
  const QueueItem start = combfile.item(index);
  if (start.type != ITEM_SAMPLE) return;
  if (isOutOfBoundsToAdd(start.key)) {
    clear();
    walkFrom(index);
    return;
  }
  const int p = canReadOn() ? reusablePosition(index, start.key) : -1;
  if (p < 0 || p > sqsize) {
    dropReadAhead();
    shiftQueue();
    walkFrom(index);
    return;
  }
  // A walk from `index` reads again what is queued from there on and adds
  // what follows: the stored samples, then what the walk reads on.
  if (sqsize > kShift) {
    shiftQueue();
    fillQueue();
    return;
  }
  // The shift empties the queue, so the walk adds `index`'s sample and the
  // ones after it again, carrying on the last pupil sizes.
  restartAt(p, last_pupil);
  fillQueue();
}

const QueuedSample* SampleQueue::restartFrom(int p, std::size_t index,
                                             UINT64 key) {
  // The batch read: the queue less its oldest 128, filled up to 512 again.
  try {
    while (stored - front() < kShift + kCapacity && readOne()) {
    }
  } catch (...) {
    // It failed part way: the queue is what the read had made of it.
    shiftQueue();
    while (sqsize < kCapacity && queueEnd() < stored) enter();
    throw;
  }
  // The read dropped the sample, so it is not found: the queue is cleared
  // and filled from it again.  An event record the read passed may have
  // changed the prescalers; then the stored samples are read again.
  if (reusablePosition(index, key) != p || !canReadOn()) {
    clear();
    batchRead(index);
    return getOldSample(key, nullptr);
  }
  static constexpr float kNoPupilSeen[2] = {1000.0f, 1000.0f};
  restartAt(p, kNoPupilSeen);
  fillQueue();
  return sqbuf;
}

const QueuedSample* SampleQueue::getSample(std::size_t index) {
  walk.onStream = false;
  if (index >= combfile.itemCount()) return nullptr;
  const QueueItem it = combfile.item(index);
  if (it.type != ITEM_SAMPLE) return nullptr;

  int p = quickCheck(it.key);
  if (p >= 0 && p <= kLastServed) return &sqbuf[p];
  if (p < 0 && sqsize > kShift && canReadOn()) {
    // Queued, but not where the guess looks, and among the oldest 128: the
    // batch read below would drop it and not find it, then clear the queue
    // and read from it afresh.
    const int q = reusablePosition(index, it.key);
    if (q >= 0 && q < kShift) return restartFrom(q, index, it.key);
  }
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
    float* const xs[6] = {s.gxvel,  s.hxvel,  s.rxvel,
                          s.fgxvel, s.fhxvel, s.frxvel};
    float* const ys[6] = {s.gyvel,  s.hyvel,  s.ryvel,
                          s.fgyvel, s.fhyvel, s.fryvel};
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

}  // namespace qvr
