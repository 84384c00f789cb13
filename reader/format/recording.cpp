/*
 * Builds a block record with no eye or flags set; the update and set methods declared in the
 * header fill these in later.
 */
#include "recording.h"

namespace qvr {

Recording::Recording(UINT32 t, byte st, byte recordType, byte pupilType,
                     byte recordingMode, byte filterType, float sampleRate,
                     byte posType)
    : RECORDINGS{} {
  time = t;
  sample_rate = sampleRate;
  eflags = sflags = 0;
  state = st;
  record_type = recordType;
  pupil_type = pupilType;
  recording_mode = recordingMode;
  filter_type = filterType;
  pos_type = posType;
  eye = 0;
  // Widened before doubling, so large times do not wrap: 3000000000 gives 6000000000.
  timestamp = 2 * static_cast<UINT64>(t);
}

}  // namespace qvr
