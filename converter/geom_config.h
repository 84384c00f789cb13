// Screen and camera geometry for the 3D gaze of head-tracking recordings,
// collected from the recording's "!GEOM" messages.
#ifndef QVR2ASC_GEOM_CONFIG_H
#define QVR2ASC_GEOM_CONFIG_H

// A position or a direction.
struct point {
  double x, y, z;
};

// A rigid transform: rotation in columns 0-2, translation in column 3.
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
  point eyecam_to_ecenter[2];   // left and right eye centre
  point fixedEyeUVec[3];        // left, right, cyclopean gaze direction
  double screen_pixel[4];       // r, l, t, b
  double screen_phys[4];        // r, l, t, b
  double pixels_per_unit_x, pixels_per_unit_y;  // set per sample
  double pixel_centre_x, pixel_centre_y;        // set per sample
};

// Program-wide: fields keep their values from file to file until a new
// message replaces them.
extern GEOMCONFIG calGeom;
// Number of complete screen geometries received; -1 at program start.
extern int vsq_report_geom_config;

// Stores what a message text holds for one "!GEOM" field (leading white
// space skipped; a text fills at most one field; a partly matching text
// stores the numbers it has).  A complete " !GEOM screen_phys" derives the
// mid-eye matrices and writes "new vsq_report_geom_config %d \n" to the .asc
// file.
void read_geom_message(const char* text);

#endif
