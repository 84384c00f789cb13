// Plain records of the head and gaze geometry of head-tracking recordings:
// points, rigid transforms, the screen and camera geometry the recording's
// messages describe, and the results of the geometry functions.
#ifndef QVR2ASC_GEOMETRY_RECORDS_H
#define QVR2ASC_GEOMETRY_RECORDS_H

namespace qvr2asc {

// A missing coordinate, as in the public sample records.
inline constexpr double kGeomMissing = 1e8;

// A position or a direction.
struct point {
  double x, y, z;
};

// A rigid transform: rotation in columns 0-2, translation in column 3.
// Applied to a position p it gives R p + t, to a direction v it gives R v.
typedef double HMATRIX[3][4];

struct GEOMCONFIG {
  int pose_output_ref_type;
  HMATRIX hm_mipicam_to_board;
  HMATRIX hm_board_to_eyecam_mid;
  HMATRIX hm_eyecam_to_ref;
  HMATRIX hm_screen_to_markers;
  HMATRIX hm_world_to_screen;
  HMATRIX hm_midEye_to_eyecam;  // derived when a screen geometry completes
  HMATRIX hm_eyecam_to_midEye;  // its inverse
  point eyecam_to_ecenter[2];   // left and right eye centre, eye camera frame
  point fixedEyeUVec[3];        // left, right, cyclopean gaze direction
  double screen_pixel[4];       // r, l, t, b
  double screen_phys[4];        // r, l, t, b
  double pixels_per_unit_x, pixels_per_unit_y;  // set per sample
  double pixel_centre_x, pixel_centre_y;        // set per sample
};

// The gaze vector set: [0] left and [1] right gaze direction, [2] the zero
// vector, [3] left and [4] right eye centre, [5] their midpoint.
enum GazeVector {
  kGazeLeftDir = 0,
  kGazeRightDir = 1,
  kGazeZero = 2,
  kGazeLeftCentre = 3,
  kGazeRightCentre = 4,
  kGazeMidpoint = 5,
  kGazeVectorCount = 6
};

// Where the two gaze rays come closest.
struct GAZE3D {
  point left_closest;   // the point of the left ray closest to the right ray
  point right_closest;  // the point of the right ray closest to the left ray
  point gaze;           // the binocular 3D gaze point
  double s, t;          // left and right ray parameters of the closest points
};

// The fixed gaze rays of the eyes.
struct HEADVECTORS {
  point dir[3];     // left, right, cyclopean direction
  point centre[2];  // left and right eye centre
  point midpoint;   // between the eye centres
};

// The fixed gaze rays of HEADVECTORS met with a plane: per ray (left,
// right, cyclopean) the plane point (u, v, 0), the pixel triple (x, y, ray
// length) and the ray length again.
struct PLANEGAZE {
  point plane[3];
  point pixel[3];
  double length[3];
};

}  // namespace qvr2asc

#endif
