// The "!GEOM" messages of head-tracking recordings.  Each names one field of
// the geometry and carries its numbers in a fixed text form, which is read
// with scanf formats: a space in a format matches any run of white space, so
// the spacing around the colons does not matter.
#include "geom_config.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "print.h"

namespace qvr2asc {

namespace {

struct GeomField {
  const char* key;  // the format up to the numbers
  int count;        // 3, 4 or 12 numbers
  double* v[12];    // where the numbers go, in order
};

GeomField matrix(const char* key, HMATRIX& m) {
  GeomField f{key, 12, {}};
  for (int i = 0; i < 12; ++i) f.v[i] = &m[i / 4][i % 4];
  return f;
}
GeomField triple(const char* key, point& p) {
  return {key, 3, {&p.x, &p.y, &p.z}};
}
GeomField edges(const char* key, double (&e)[4]) {
  return {key, 4, {&e[0], &e[1], &e[2], &e[3]}};
}

// Reads the numbers of one field into `got`; the result of sscanf: how
// many numbers were read after the key (below 1 when the key differs).
int scan_field(const char* text, const GeomField& f, double (&got)[12]) {
  std::string format = f.key;
  if (f.count == 4) {
    format += "r %lf l %lf t %lf b %lf";
  } else {
    for (int i = 0; i < f.count; ++i) format += i == 0 ? "%lf" : " %lf";
  }
  // sscanf ignores pointers beyond the format's conversions.
  return std::sscanf(text, format.c_str(), &got[0], &got[1], &got[2], &got[3],
                     &got[4], &got[5], &got[6], &got[7], &got[8], &got[9],
                     &got[10], &got[11]);
}

enum class Read { kOtherField, kRefused, kStored };

// Reads a text of field `f`.  A text is of this field when its key matches
// and a number follows; the field is stored only when all its numbers are
// there and finite.
Read read_field(const char* text, const GeomField& f) {
  double got[12];
  int n = scan_field(text, f, got);
  if (n < 1) return Read::kOtherField;
  if (n < f.count) return Read::kRefused;
  for (int i = 0; i < f.count; ++i)
    if (!std::isfinite(got[i])) return Read::kRefused;
  for (int i = 0; i < f.count; ++i) *f.v[i] = got[i];
  return Read::kStored;
}

// " !GEOM pose_output_ref_type %d", with a number out of the range of an
// int refused rather than cut.
bool read_pose_output_ref_type(GEOMCONFIG& g, const char* text) {
  int key_end = -1;
  std::sscanf(text, " !GEOM pose_output_ref_type%n", &key_end);
  if (key_end < 0) return false;
  const char* digits = text + key_end;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(digits, &end, 10);
  if (end == digits) return false;
  if (errno == 0 && v >= INT_MIN && v <= INT_MAX)
    g.pose_output_ref_type = static_cast<int>(v);
  return true;
}

// The mid-eye frame: origin between the eye centres, axes turned about x so
// that the cyclopean direction (its y and z) becomes the viewing axis.
void derive_mid_eye(GeomState& geom) {
  GEOMCONFIG& calGeom = geom.calGeom;
  double y = calGeom.fixedEyeUVec[2].y;
  double z = calGeom.fixedEyeUVec[2].z;
  double n = std::sqrt(y * y + z * z);
  if (!(std::fabs(n) < 1e-8)) {
    y /= n;
    z /= n;
  }
  const point& l = calGeom.eyecam_to_ecenter[0];
  const point& r = calGeom.eyecam_to_ecenter[1];
  point c{(l.x + r.x) / 2, (l.y + r.y) / 2, (l.z + r.z) / 2};
  const HMATRIX to_eyecam = {{1, 0, 0, c.x}, {0, z, y, c.y}, {0, -y, z, c.z}};
  const HMATRIX to_mid = {{1, 0, 0, -c.x},
                          {0, z, -y, -(z * c.y - y * c.z)},
                          {0, y, z, -(y * c.y + z * c.z)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      calGeom.hm_midEye_to_eyecam[i][j] = to_eyecam[i][j];
      calGeom.hm_eyecam_to_midEye[i][j] = to_mid[i][j];
    }
  int& count = geom.vsq_report_geom_config;
  count = count < 1 ? 1 : count + 1;
  print("new vsq_report_geom_config %d \n", count);
}

}  // namespace

void read_geom_message(GeomState& geom, const char* text) {
  GEOMCONFIG& calGeom = geom.calGeom;
  if (read_pose_output_ref_type(calGeom, text)) return;
  const GeomField fields[] = {
      matrix(" !GEOM hm_mipicam_to_board: ", calGeom.hm_mipicam_to_board),
      matrix(" !GEOM hm_board_to_eyecam_mid:  ",
             calGeom.hm_board_to_eyecam_mid),
      matrix(" !GEOM hm_eyecam_to_ref:  ", calGeom.hm_eyecam_to_ref),
      matrix(" !GEOM hm_screen_to_markers:  ", calGeom.hm_screen_to_markers),
      matrix(" !GEOM hm_world_to_screen:  ", calGeom.hm_world_to_screen),
      triple(" !GEOM eyecam_to_ecenter 0:  ", calGeom.eyecam_to_ecenter[0]),
      triple(" !GEOM eyecam_to_ecenter 1:  ", calGeom.eyecam_to_ecenter[1]),
      triple(" !GEOM fixedEyeUVec 0:  ", calGeom.fixedEyeUVec[0]),
      triple(" !GEOM fixedEyeUVec 1:  ", calGeom.fixedEyeUVec[1]),
      triple(" !GEOM fixedEyeUVec 2:  ", calGeom.fixedEyeUVec[2]),
      edges(" !GEOM screen_pixel ", calGeom.screen_pixel),
  };
  for (const GeomField& f : fields)
    if (read_field(text, f) != Read::kOtherField) return;
  // The physical screen comes last and completes the geometry.
  const GeomField phys = edges(" !GEOM screen_phys ", calGeom.screen_phys);
  if (read_field(text, phys) == Read::kStored) derive_mid_eye(geom);
}

}  // namespace qvr2asc
