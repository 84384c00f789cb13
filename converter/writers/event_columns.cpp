// Number columns of fixation and saccade end lines.  The arithmetic mixes
// single and double precision on purpose: values are rounded to float where
// the tracker's own tools round them, so that printed numbers agree to the
// last decimal with what users compare them against.
#include "event_columns.h"

#include <cmath>

#include "display_mapping.h"
#include "href.h"
#include "options.h"
#include "position_kinds.h"
#include "resolution.h"

namespace qvr2asc {

namespace {

constexpr UINT16 kReadVelocity = 0x0100;    // avel and pvel supplied
constexpr UINT16 kReadResolution = 0x0200;  // supd/eupd supplied
constexpr UINT16 kReadExtended = 0x4000;    // head and eye columns supplied

using qvr2asc::model::combine_resolution;
using qvr2asc::model::href_amplitude;
using qvr2asc::model::href_event_resolution;
using qvr2asc::model::HrefResolution;
using qvr2asc::model::kHref;
using qvr2asc::model::kRawPupil;

bool has(const FEVENT& ev, UINT16 bit) { return (ev.read & bit) != 0; }

// Velocity column: the peak velocity when the event carries velocities.
void put_peak_velocity(AscLine& line, const FEVENT& ev, int precision) {
  if (has(ev, kReadVelocity))
    line.value(precision, ev.pvel);
  else
    line.missing();
}

// An event's resolution, start and end combined, mapped into the display
// area.
float mapped_rx(const DisplayArea& area, const FEVENT& ev) {
  return combine_resolution(ev.supd_x, ev.eupd_x, [&area](float v) {
    return getMappedPPDX(area, v);
  });
}
float mapped_ry(const DisplayArea& area, const FEVENT& ev) {
  return combine_resolution(ev.supd_y, ev.eupd_y, [&area](float v) {
    return getMappedPPDY(area, v);
  });
}

// Start and end positions of the saccade in the display, then its amplitude
// in degrees and its peak velocity.  Raw pupil blocks have no degrees: their
// velocity-based amplitude is velocity times duration.
void put_saccade_positions(AscLine& line, const DisplayArea& area,
                           const FEVENT& ev, int position_type,
                           unsigned duration) {
  float sx = getMappedX(area, ev.gstx), sy = getMappedY(area, ev.gsty);
  float ex = getMappedX(area, ev.genx), ey = getMappedY(area, ev.geny);
  line.value(1, sx).value(1, sy).value(1, ex).value(1, ey);
  if (has(ev, kReadResolution)) {
    float rx = mapped_rx(area, ev);
    float ry = mapped_ry(area, ev);
    if (rx == MISSING_VALUE || ry == MISSING_VALUE) {
      line.missing();
    } else {
      float dx = (sx - ex) / rx;
      float dy = (sy - ey) / ry;
      line.value(2,
                 std::hypot(static_cast<double>(dx), static_cast<double>(dy)));
    }
    put_peak_velocity(line, ev, 0);
  } else if (has(ev, kReadVelocity)) {
    float amplitude = position_type == kRawPupil
                          ? static_cast<float>(duration) * ev.avel
                          : static_cast<float>(duration) / 1000.0f * ev.avel;
    line.value(2, amplitude).value(1, ev.pvel);
  } else {
    line.missing().missing();
  }
}

void put_default_resolution(AscLine& line) {
  line.value(2, options.default_rx).value(2, options.default_ry);
}

}  // namespace

void put_fixation_columns(AscLine& line, const DisplayArea& area,
                          const FEVENT& ev, int position_type) {
  if (position_type == kHref)
    line.value(1, ev.havx).value(1, ev.havy).value(0, ev.ava);
  float gx = getMappedX(area, ev.gavx), gy = getMappedY(area, ev.gavy);
  line.value(1, gx).value(1, gy).value(0, ev.ava);
  if (!options.output_resolution) return;
  if (position_type != kHref) {
    if (!has(ev, kReadResolution)) {
      line.missing().missing();
      return;
    }
    line.value(2, mapped_rx(area, ev)).value(2, mapped_ry(area, ev));
  } else if (has(ev, kReadResolution)) {
    line.value(2, combine_resolution(ev.supd_x, ev.eupd_x))
        .value(2, combine_resolution(ev.supd_y, ev.eupd_y));
  } else {
    HrefResolution r = href_event_resolution(gx, gy);
    line.value(2, r.x).value(2, r.y);
  }
}

void put_saccade_columns(AscLine& line, const DisplayArea& area,
                         const FEVENT& ev, int position_type,
                         unsigned duration) {
  if (position_type == kHref) {
    line.value(0, ev.hstx)
        .value(0, ev.hsty)
        .value(0, ev.henx)
        .value(0, ev.heny);
    line.value(2, href_amplitude(ev));
    put_peak_velocity(line, ev, 0);
  }
  put_saccade_positions(line, area, ev, position_type, duration);
  if (!options.output_resolution) return;
  if (position_type == kHref) {
    HrefResolution r =
        href_event_resolution((ev.hstx + ev.henx) / 2, (ev.hsty + ev.heny) / 2);
    line.value(2, r.x).value(2, r.y);
  } else if (!has(ev, kReadResolution) || options.fixed_resolution) {
    put_default_resolution(line);
  } else {
    line.value(2, mapped_rx(area, ev)).value(2, mapped_ry(area, ev));
  }
}

void put_extended_columns(AscLine& line, const FEVENT& ev) {
  if (!has(ev, kReadExtended)) return;
  if (!options.no_extended_data) {
    for (float v :
         {ev.headInSpaceX_start, ev.headInSpaceY_start, ev.headInSpaceX_end,
          ev.headInSpaceY_end, ev.headInSpaceX_avg, ev.headInSpaceY_avg,
          ev.eyeInHeadX_start, ev.eyeInHeadY_start, ev.eyeInHeadX_end,
          ev.eyeInHeadY_end, ev.eyeInHeadX_avg, ev.eyeInHeadY_avg})
      line.value(3, v);
  }
  if (!options.no_head_tracking) {
    for (float v :
         {ev.headRotationX_start, ev.headRotationY_start,
          ev.headRotationZ_start, ev.headRotationX_end, ev.headRotationY_end,
          ev.headRotationZ_end, ev.headRotationX_avg, ev.headRotationY_avg,
          ev.headRotationZ_avg, ev.headPositionX_start, ev.headPositionY_start,
          ev.headPositionZ_start, ev.headPositionX_end, ev.headPositionY_end,
          ev.headPositionZ_end, ev.headPositionX_avg, ev.headPositionY_avg,
          ev.headPositionZ_avg})
      line.value(3, v);
  }
}

}  // namespace qvr2asc
