// The physical display set-up and the pixels-per-degree estimate built on
// it.
//
// The set-up places the screen in front of the eye (flat, or tilted when
// the distance to its bottom edge is given) and keeps two projective maps
// of the unit square: onto the screen corners in HREF units (the HREF
// plane lies 15000 units from the eye) and onto the screen corners in
// pixels.  A gaze position in pixels is taken through the square into HREF
// units, where angles can be measured.  The set-up and a ten-slot history of
// estimates per eye are process-wide: one copy for all open files.
#pragma once

#include "qvr_records.h"

namespace qvr {

// Sets up the maps from the eye-to-screen distance `d` (and to the screen's
// bottom edge `dbot`, or MISSING_VALUE for a flat screen facing the eye),
// the screen's edges in mm (l, t, r, b) and in pixels, and clears the
// history.  Returns 0.  Geometry that gives no screen (zero distances, an
// empty rectangle) leaves maps through which nothing can be mapped.
int computePhysicalSetup(float d, float dbot, float l, float t, float r,
                         float b, float pixelL, float pixelT, float pixelR,
                         float pixelB);

// Pixels per degree at the gaze of eye `eye` of sample `f`, for a display
// `hpixel` by `vpixel` pixels large, averaged over the last ten estimates
// of that eye and rounded to 0.1; 100000000.0 for both when the sample does
// not record both gaze and HREF (the history is kept), and when the
// estimate fails, which clears the eye's history: a gaze or HREF value of
// the eye is missing (a blink) or the geometry fails.  Returns 0, or -1
// (nothing stored) for a null pointer or an eye other than 0 and 1.
int calculatePpd(float hpixel, float vpixel, const FSAMPLE* f, int eye,
                 double* rx, double* ry);

// Degenerate computations met since the program started.
int physicalSetupMathErrors();

}  // namespace qvr
