// One recording block start or end, as the scan builds it.
#pragma once

#include <cstdint>

#include "qvr_records.h"

namespace qvr {

struct Recording : RECORDINGS {
  UINT64 timestamp = 0;         // twice the boundary time (half ms)
  float gaze_prescaler = 0.0f;  // of a samples start; 0 otherwise
  int32_t window_height = 190;
  int32_t window_width = 176;

  Recording(UINT32 time, byte state, byte recordType, byte pupilType,
            byte recordingMode, byte filterType, float sampleRate,
            byte posType);

  // In half milliseconds, unlike the `time` field: 2000 for a time of 1000.
  UINT64 getTime() const { return timestamp; }
  void updateType() { record_type = 3; }
  void updateSide(byte side) { eye = side; }
  // Takes half milliseconds and keeps both times in step. The halving drops an odd half: 2001
  // gives timestamp 2001 and time 1000.
  void updateTime(UINT64 t) {
    timestamp = t;
    time = static_cast<UINT32>(t / 2);
  }
  void updatePos(byte p) {
    // The first nonzero type stays: once it is 192, a call with 64 changes nothing.
    if (pos_type == 0) pos_type = p;
  }
  void setEventFlags(UINT16 f) { eflags = f; }
  void setSampleFlags(UINT16 f, float prescaler) {
    sflags = f;
    gaze_prescaler = prescaler;
  }
  // Leaves gaze_prescaler as setSampleFlags last set it.
  void updateSFlags(UINT16 f) { sflags = f; }

  byte getState() const { return state; }
  byte getPositionType() const { return pos_type; }
  float getSampleRate() const { return sample_rate; }
  const RECORDINGS* getRecording() const { return this; }
  // Points into this object, not to a copy; writing `time` through it leaves timestamp unchanged.
  RECORDINGS* getRecording() { return this; }
  float getPrescaler() const { return gaze_prescaler; }
  UINT16 getSFlags() const { return sflags; }
  int32_t getWindowHeight() const { return window_height; }
  int32_t getWindowWidth() const { return window_width; }
};

}  // namespace qvr
