// Screen and camera geometry for the 3D gaze of head-tracking recordings,
// collected from the recording's "!GEOM" messages.
#ifndef QVR2ASC_GEOM_CONFIG_H
#define QVR2ASC_GEOM_CONFIG_H

#include "geometry_records.h"

namespace qvr2asc {

// The geometry a run has collected: its fields keep their values from file
// to file until a new message replaces them.
struct GeomState {
  GEOMCONFIG calGeom{};
  // Number of complete screen geometries received; -1 at the start.
  int vsq_report_geom_config = -1;
  // The last accepted 3D gaze distance, carried from sample to sample and
  // from file to file (see find_binoc_intercept); 0 at the start.
  double gaze_distance = 0.0;
};

// Stores in `geom` what a message text holds for one "!GEOM" field (leading
// white space skipped; a text fills at most one field).  A field changes only
// when the text gives all of its numbers, each finite: a message cut short
// or garbled would otherwise mix two geometries.  A complete
// " !GEOM screen_phys" derives the mid-eye matrices and writes
// "new vsq_report_geom_config %d \n" to the .asc file.
void read_geom_message(GeomState& geom, const char* text);

}  // namespace qvr2asc

#endif
