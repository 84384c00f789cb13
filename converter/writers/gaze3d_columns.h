// The 3D gaze columns of a sample line ("-g3DScr", "-g3DEye"): the eye
// centres and gaze directions of both eyes and the binocular 3D gaze point,
// in the screen's frame or in the mid-eye frame, from the sample's head
// pose and head-referenced gaze and the geometry of the "!GEOM" messages.
#ifndef QVR2ASC_GAZE3D_COLUMNS_H
#define QVR2ASC_GAZE3D_COLUMNS_H

#include "geom_config.h"
#include "qvr_records.h"

namespace qvr2asc {

// Fifteen columns: left eye centre x, y, z, right eye centre x, y, z (one
// decimal), left direction x, y, z, right direction x, y, z (ten decimals),
// 3D gaze point x, y, z (one decimal).  All are missing until a complete
// screen geometry has been read (into `geom`, which also keeps the gaze
// distance from sample to sample), and for a sample without the
// head-referenced gaze of both eyes (or, in the screen's frame, without a
// head pose); the 3D gaze point alone is missing when the rays give none.
char* put_gaze_3d_columns(GeomState& geom, char* out, const FSAMPLE& sample);

}  // namespace qvr2asc

#endif
