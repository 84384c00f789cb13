// Settings that a recording block start (samples start or events start)
// puts in force for the records that follow: prescalers, sample rate, mode.
#include "item_decoder.h"
#include "qvr.h"

namespace qvr {

namespace {

// Rates the trackers record at; anything else is taken as 250.
bool isKnownRate(float r) {
  return r == 250.0f || r == 500.0f || r == 1000.0f || r == 2000.0f;
}

}  // namespace

int ItemDecoder::applyBlockStart(EData* ev, int pupilFields, int headFields) {
  if (pupilFields == 0) {
    ev->buttons = 1;
    pupil_prescale = 1.0f;
  }
  if (headFields == 0) {
    ev->pvel = 1.0f;
    head_prescale = 1.0f;
  }
  if (revision == 0) {  // no VERSION line: the oldest recordings
    sam_per_sec = ev->avel = 250.0f;
    crmode = 9;
    ffilter = lfilter = 1;
    ev->entime = ev->sttime;
    return 0;
  }
  if (ev->entime != 0) {
    // The 'A' field holds the rate as unsigned 16.16 fixed point.
    float r = static_cast<float>(ev->entime / 65536.0);
    if (!isKnownRate(r)) r = 250.0f;
    ev->avel = sam_per_sec = r;
  } else if (sam_per_sec != 500.0f) {
    if (sam_per_sec > 500.0f)
      print_log(
          "Possible miss handle! sample per second is %f resetting to 250 \n",
          sam_per_sec);
    sam_per_sec = ev->avel = 250.0f;
  }
  const int mode = static_cast<int>(ev->eupd_x);
  crmode = static_cast<int16_t>((mode >> 8) & 0xFF);
  ffilter = static_cast<int16_t>((mode >> 4) & 0x0F);
  lfilter = static_cast<int16_t>(mode & 0x0F);
  ev->entime = ev->sttime;
  return 0;
}

}  // namespace qvr
