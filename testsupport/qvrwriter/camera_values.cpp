// The two forms in which samples carry the camera's own measurements (see
// qvr_writer.h).
#include <cmath>
#include <cstdint>

#include "qvr_writer.h"

namespace qvrw {

namespace {

// Fields of the packed form are 16-bit values stored less this offset.
constexpr int kPackOffset = 32700;

int in_256ths(double v) { return static_cast<int>(std::lround(v * 256.0)); }

float packed(int value) { return static_cast<float>(value - kPackOffset); }

// A packed word that is read back as a gaze word (divided by the prescaler).
float gaze_packed(int value, float gaze_prescale) {
  const float v = packed(value);
  return gaze_prescale > 0.1f ? v / gaze_prescale : v;
}

std::int16_t size_word(int width, int height) {
  return static_cast<std::int16_t>((width & 0xFF) | ((height & 0xFF) << 8));
}

std::int16_t window_offset(double v, double centre) {
  return static_cast<std::int16_t>(std::lround((v - centre) * 250.0));
}

}  // namespace

void pack_camera_eye(FSAMPLE& s, int eye, const CameraEye& c,
                     float gaze_prescale) {
  const int px = in_256ths(c.pupil_x), py = in_256ths(c.pupil_y);
  const int cx = in_256ths(c.cr_x), cy = in_256ths(c.cr_y);
  s.pa[eye] = packed(c.pupil_area);
  s.px[eye] = packed(px >> 4);
  s.py[eye] = packed(py >> 4);
  s.hx[eye] = packed(cx >> 4);
  s.hy[eye] = packed(cy >> 4);
  const int g = ((c.pupil_height & 0xFF) << 8) | ((px & 0xF) << 4) | (py & 0xF);
  const int h = ((c.pupil_width & 0xFF) << 8) | ((cx & 0xF) << 4) | (cy & 0xF);
  s.gx[eye] = gaze_packed(g, gaze_prescale);
  s.gy[eye] = gaze_packed(h, gaze_prescale);
  // The CR area is a gaze word without offset: rx for the left eye, ry for
  // the right.
  const float cr_area = static_cast<float>(c.cr_area);
  const float r = gaze_prescale > 0.1f ? cr_area / gaze_prescale : cr_area;
  if (eye == 0)
    s.rx = r;
  else
    s.ry = r;
}

void put_camera_window(FSAMPLE& s, int eye, const CameraEye& c, int width,
                       int height, int x4, int y8) {
  const double centre_x = x4 * 4 + width * 0.5;
  const double centre_y = y8 * 8 + height * 0.5;
  s.input = static_cast<UINT16>((x4 & 0x1FF) | (y8 << 9));
  s.htype = 0x08;
  s.hdata[0] = window_offset(c.pupil_x, centre_x);
  s.hdata[1] = window_offset(c.pupil_y, centre_y);
  s.hdata[2] = window_offset(c.cr_x, centre_x);
  s.hdata[3] = window_offset(c.cr_y, centre_y);
  s.hdata[4] = static_cast<std::int16_t>(c.pupil_area);
  s.hdata[5] = static_cast<std::int16_t>(c.cr_area);
  s.hdata[6] = size_word(c.pupil_width, c.pupil_height);
  s.hdata[7] = size_word(c.cr_width, c.cr_height);
  s.pa[eye] = static_cast<float>(c.pupil_area);
}

void put_second_cr(FSAMPLE& s, int eye, int htype, double x, double y,
                   int area) {
  const int base = htype == 200 && eye == 1 ? 4 : 0;
  const int x256 = in_256ths(x), y256 = in_256ths(y);
  // Whole pixels of x rounded, so that the remainder fits a signed byte;
  // of y truncated, for an unsigned one.
  const int whole_x = (x256 + 128) >> 8;
  const int whole_y = y256 >> 8;
  const int rest_x = x256 - whole_x * 256;
  const int rest_y = y256 - whole_y * 256;
  s.htype = static_cast<INT16>(htype);
  s.hdata[base] = static_cast<std::int16_t>(whole_x);
  s.hdata[base + 1] = static_cast<std::int16_t>(whole_y);
  s.hdata[base + 2] =
      static_cast<std::int16_t>(((rest_x & 0xFF) << 8) | (rest_y & 0xFF));
  s.hdata[base + 3] = static_cast<std::int16_t>(area);
}

}  // namespace qvrw
