// The sample queue: samples are read ahead from the recording in runs of up
// to 512 and kept in key order, so that stepping through a file reads each
// sample record about once and every delivered sample finds its neighbours
// (up to 19 on each side) in memory when its velocities are computed.
//
// The queue knows nothing of the reader's classes.  It reaches the item
// index and the item stream only through the narrow interface SampleSource;
// the reader's FileSampleSource (file/file_sample_source.h) implements it
// over the index and the item decoder.
//
// How an item reader feeds the queue
// ----------------------------------
// 1. Implement SampleSource (below) over the item index and the decoder, and
//    create a SampleQueue with that source.  The item reader (ItemReader,
//    file/item_reader.h) makes one on its first sample, so each reader of a
//    file has its own queue.  The queue keeps a reference, so the source
//    must outlive it.  The queue asks for vorsanRevision() and repairsOn()
//    at the moment it needs them, so they may change after construction.
// 2. To deliver sample item `index` (the QVRItem at that index is a sample):
//        const QueuedSample* qs = sampleQueue->getSample(index);
//    It is null when the sample cannot be found or made.  The pointer refers
//    into the queue and stays valid until the next call on the queue.
//    If no recording block is in force, stop here (nothing is copied).  If
//    qs->timeStamp differs from the item's key, call getSample(index) once
//    more.  Then copy qs->fs and qs->timeStamp into the delivered record and
//    compute the velocities on that copy:
//        sampleQueue->setVelocity(copy, qs->timeStamp, config->default_rx,
//                                 config->default_ry,
//                                 (int)lastRecording->sample_rate);
//    (MISSING_VALUE for both defaults when there is no configuration.)
//    getSample reads ahead with batchRead() itself when it needs to.
// 3. Nothing else: the queue is not reset by navigation.  After a jump the
//    first getSample finds its key outside the queue and refills it.
// Exceptions raised by the source (stream failures, SampleSource::raise) pass
// through the queue unchanged; the queue stays consistent.
#ifndef QVR_SERVICES_SAMPLE_QUEUE_H
#define QVR_SERVICES_SAMPLE_QUEUE_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "qvr_records.h"
#include "qvr_velocity_use.h"

namespace qvr {

// One entry of the item index, as far as the queue needs it.
struct QueueItem {
  UINT64 key;          // the item's key in half milliseconds (getTimeStamp)
  int type;            // the item type code: bits 0-7 of mDetailType
  bool made;           // the library made the item (filePos -1): a gap sample
  INT64 filePos = -1;  // where its record lies: the stream position after
                       // the record's tag word
};

// What reading the next record of the item stream gave.
enum class RecordKind {
  Sample,        // a sample record, decoded into the caller's FSAMPLE
  Event,         // an event record other than a block end; decoded, skipped
  BlockEnd,      // a samples end (16) or events end (18) record
  EventFailed,   // an event record that could not be decoded
  SampleFailed,  // a sample record that could not be read, or no record left
};

struct RecordRead {
  RecordKind kind;
  int result = 0;     // EventFailed: the event decoder's negative result
  INT64 filePos = 0;  // Sample, EventFailed: position of the record (after
                      // its tag)
};

// The recording's side of the queue (FileSampleSource in the reader).
class SampleSource {
 public:
  virtual ~SampleSource() = default;

  // ---- the item index (after sorting and repair) ----
  virtual std::size_t itemCount() const = 0;
  // Item `index` < itemCount().
  virtual QueueItem item(std::size_t index) const = 0;

  // ---- the item stream ----
  // Position the stream at the record of item `index`, a sample that is not
  // made: seek to its filePos and set the pending tag to its lastTag
  // (ItemDecoder::positionAt), so that the next readNextRecord decodes that
  // record.
  virtual void positionAt(std::size_t index) = 0;
  // Decode the next record of the stream.  A sample is decoded into `out`
  // (read_combfile_sample with `expectedTime`, 0 for none); `out` arrives
  // zeroed.  An event is decoded and left (read_combfile_event), which keeps
  // the decoder state current.  Stream failures may be thrown as the
  // library's exception; the queue lets them pass.
  virtual RecordRead readNextRecord(FSAMPLE& out, UINT32 expectedTime) = 0;

  // What a sample record decodes to besides its bytes and the time before
  // it (the prescalers in force): equal values for equal states.  Walks
  // started in different states read different numbers from the same
  // records.
  virtual UINT64 decodingState() const = 0;

  // ---- file facts ----
  // Repairs are on (fixConsistency): samples whose decoded time disagrees
  // with their key are corrected.
  virtual bool repairsOn() const = 0;
  // The tracker generation of the file: below 3 selects the plain velocity
  // model, 3 and above the smoothed one.
  virtual int vorsanRevision() const = 0;

  // Raise the library's exception with this message (the queue has already
  // logged the line that goes with it).  Must not return.
  [[noreturn]] virtual void raise(const char* message) = 0;
};

// A queued sample: the public record and its key (twice its time, plus one
// for a sample half a millisecond after its whole-millisecond time).
struct QueuedSample {
  FSAMPLE fs;
  UINT64 timeStamp;
};

class SampleQueue {
 public:
  static constexpr int kCapacity = 512;
  // Samples dropped from the front when a batch read continues the queue.
  static constexpr int kShift = 128;
  // A sample found beyond this position triggers the next batch read, so at
  // least 64 samples follow the one handed out: more than the velocity
  // window needs.
  static constexpr int kLastServed = 447;
  // The velocity window: the sample in the middle, 19 on each side.
  static constexpr int kWindow = 39;

  explicit SampleQueue(SampleSource& in);
  SampleQueue(const SampleQueue&) = delete;
  SampleQueue& operator=(const SampleQueue&) = delete;

  // ---- the queue ----
  int size() const { return sqsize; }
  const QueuedSample& at(int pos) const { return sqbuf[pos]; }
  // Empty, buffer zeroed, last pupil sizes back to 1000.
  void clear();
  // Drops the 128 oldest samples (all when fewer), zeroing the freed slots.
  void shiftQueue();
  // Whether a sample with key tm cannot continue the queue.
  bool isOutOfBoundsToAdd(UINT64 tm) const;
  // Appends `s` with key `timeStamp` unless that key is not above the last
  // one or the queue is full; returns whether it was added.  A sample
  // without pupil size takes the last pupil sizes seen.
  bool addSample(const FSAMPLE& s, UINT64 timeStamp);

  // ---- lookup by key ----
  // Position of the sample with key `time` by positional guess, or -1.
  int quickCheck(UINT64 time) const;
  const QueuedSample* getOldSample(UINT64 time, int* pos) const;
  // The same by searching the whole queue.
  const QueuedSample* getOldSampleSlow(UINT64 time, int* pos) const;

  // ---- reading ----
  // Fills the queue from item `index` on (nothing when it is not a sample).
  void batchRead(std::size_t index);
  // The sample of item `index`, reading from the file as needed; null when
  // it cannot be had.  Valid until the next call on the queue.
  const QueuedSample* getSample(std::size_t index);

  // ---- velocity ----
  // Fills the velocity pairs of `s` (a delivered copy whose key is
  // `timeStamp`) for each eye it has, from its queued neighbours: all
  // twelve, unless setVelocityUse has narrowed them down.
  void setVelocity(FSAMPLE& s, UINT64 timeStamp, float defaultRx,
                   float defaultRy, int sampleRate) const;
  // Which pairs setVelocity computes: QVR_VELOCITY_* bits of
  // qvr_velocity_use.h (QVR_VELOCITY_ALL at creation).  The pairs left out
  // keep the values the record had when it was read.
  void setVelocityUse(unsigned use) { velocityUse = use & QVR_VELOCITY_ALL; }
  unsigned getVelocityUse() const { return velocityUse; }

 private:
  // Reading once
  // ------------
  // A batch read walks the index and the file from the item it is given:
  // the samples it meets that are already queued are read again and
  // dropped, the rest are added up to 512.  Where a key cannot be guessed
  // (gaps left unfilled, sampling rates other than the four the guess
  // knows) every delivery ends in such a read, and usually in a second one
  // from an emptied queue: hundreds of records read for each sample
  // delivered.  So the samples the walk has read stay in the store, the
  // queue a window over them, and a batch read moves the window and reads
  // on where the walk stopped, instead of reading the same records again.
  // The queue then holds exactly what the reads would have given, because:
  //  - a walk started at item `index` reads the same records in the same
  //    decoder state as the walk that read the stored samples, when the
  //    record of `index` lay at its item's position and gave the item's
  //    time (then positioning the stream there and passing the time gives
  //    the same state), or `index` is a gap sample (after which both
  //    position the stream at the next record), and the prescalers in
  //    force are those the stored sample was read with (the walk's own
  //    event records change them the same way for both);
  //  - the walk reads on after its last record once it is positioned there
  //    again, under the same conditions for that record;
  //  - pupil sizes are carried when a sample joins the queue, not when it
  //    is read, and an emptied queue starts its carry anew.
  // Where a condition fails (records out of place in a damaged file, the
  // prescalers changed by an event decoded since) the batch read walks
  // from `index` as it always did.

  // Where the stored samples came from.
  struct SlotSource {
    std::size_t item;  // the index item the sample was read or made for
    bool reread;       // a walk started at this item reads on the same way
    UINT64 state;      // the decoding state it was read in
  };
  // The walk that read the stored samples and can read on.
  struct Walk {
    bool valid = false;        // false: nothing to read on from
    std::size_t next = 0;      // the next index item it looks at
    bool reposition = true;    // that item's record is sought at its position
    std::size_t lastRead = 0;  // the item of the last record read
    bool lastReread = false;   // positioning there gives the same state
    bool onStream = false;     // the stream stands where the walk left it
    UINT64 state = 0;          // the decoding state after its last read
  };
  // What one step of the walk did.
  enum class Step { Added, Passed, Stopped };
  // Samples whose pupil size is carried, at the front of the queue.
  struct CarriedRun {
    int from = 0, to = 0;     // store offsets; empty when equal
    float pupil[2] = {0, 0};  // the sizes they carry
  };

  // Key interval of the queue (see the .cpp); needs at least 2 samples.
  UINT64 interval() const;
  // Reads the next sample record for a real sample item; false ends the
  // batch.
  bool readRealSample(FSAMPLE& out, UINT32 expectedTime, INT64* filePos);

  // ---- the walk ----
  // Starts a walk from item `index` the way a batch read always did,
  // reading again what is queued; samples read ahead are given up.
  void walkFrom(std::size_t index);
  // Looks at the walk's next item: a sample is stored after the others.
  Step walkStep();
  // Walks until one more sample is stored; false when the walk stops.
  bool readOne();
  // Puts the stream back where the walk left it (one record read again).
  void resumeWalk();
  // Whether the walk can read on without reading from its start again.
  bool canReadOn() const;
  // Position (from the queue's front) of item `index`'s stored sample,
  // when a walk from `index` started now would give what is stored; -1
  // otherwise.
  int reusablePosition(std::size_t index, UINT64 key) const;

  // ---- the window ----
  // Adds stored samples to the queue, reading on as needed, up to 512.
  void fillQueue();
  // The stored sample after the queue joins it, with its pupil sizes.
  void enter();
  // The queue starts again at position `p`, its carry at `pupil`: what a
  // walk from that sample into an emptied queue gives.
  void restartAt(int p, const float pupil[2]);
  // The delivery whose batch read would drop its sample and start afresh
  // from it: the reads it would make, then the fresh queue.
  const QueuedSample* restartFrom(int p, std::size_t index, UINT64 key);
  // Gives up the samples read ahead of the queue.
  void dropReadAhead();

  // ---- the store ----
  int front() const { return static_cast<int>(sqbuf - store.get()); }
  int queueEnd() const { return front() + sqsize; }
  // The zeroed slot after the stored samples, for the next one read.
  QueuedSample& nextSlot();
  void zeroSlots(int from, int to);
  // Moves the stored samples to the front of the store.
  void compact();
  // Makes the store (larger), the stored samples at its front.
  void growStore();

  SampleSource& combfile;
  unsigned velocityUse = QVR_VELOCITY_ALL;
  int sqsize = 0;
  float last_pupil[2] = {1000.0f, 1000.0f};
  // The queue slides forward through a store four times its size: dropping
  // the oldest samples moves the start instead of the samples, and only
  // now and then are the remaining ones moved back to the front.  Samples
  // read ahead of the queue follow it; every other slot is zero.  The
  // store is made for the first sample; a recording with fewer items than
  // the queue holds gets one slot per item and one more (a few kilobytes
  // instead of most of a megabyte, for the many short files some clients
  // open), and a larger store should it ever need one.  It comes zeroed
  // from calloc.
  static constexpr int kStore = 4 * kCapacity;
  struct FreeStore {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<QueuedSample[], FreeStore> store;
  std::unique_ptr<SlotSource[], FreeStore> sources;  // one per store slot
  int storeSlots = 0;
  QueuedSample* sqbuf = nullptr;  // the queue's first slot, within store
  int stored = 0;                 // store offset after the last sample read
  int walkedFrom = 0;  // store offset from which the stored samples are the
                       // walk's own, read on without starting again
  Walk walk;
  CarriedRun carried;
};

}  // namespace qvr

#endif  // QVR_SERVICES_SAMPLE_QUEUE_H
