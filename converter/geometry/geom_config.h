// Screen and camera geometry for the 3D gaze of head-tracking recordings,
// collected from the recording's "!GEOM" messages.
#ifndef QVR2ASC_GEOM_CONFIG_H
#define QVR2ASC_GEOM_CONFIG_H

#include "geometry_records.h"

namespace qvr2asc {

// Program-wide: fields keep their values from file to file until a new
// message replaces them.
extern GEOMCONFIG calGeom;
// Number of complete screen geometries received; -1 at program start.
extern int vsq_report_geom_config;

// Stores what a message text holds for one "!GEOM" field (leading white
// space skipped; a text fills at most one field).  A field changes only
// when the text gives all of its numbers, each finite: a message cut short
// or garbled would otherwise mix two geometries.  A complete
// " !GEOM screen_phys" derives the mid-eye matrices and writes
// "new vsq_report_geom_config %d \n" to the .asc file.
void read_geom_message(const char* text);

}  // namespace qvr2asc

#endif
