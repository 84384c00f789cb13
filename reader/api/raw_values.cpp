// Raw camera values of a sample, unfolded from either storage form.
#include "raw_values.h"

#include <cmath>

#include "qvr_file.h"

namespace qvr {

namespace {

constexpr float kMissing = MISSING_VALUE;
constexpr UINT32 kNoSize = 100000000;  // a size that cannot be told

// Packed fields are 16-bit values stored with this offset subtracted.
constexpr double kPackOffset = 32700.0;
constexpr double kPackMax = 65535.0;
// Centres are packed in 1/16 pixel with a 1/256 pixel remainder.
constexpr double kSixteenth = 16.0;
constexpr double kPerPixel256 = 0.00390625;
// Window-form centres are offsets from the window centre in 1/250 pixel.
constexpr double kWindowUnits = 250.0;

bool isPacked(const FSAMPLE& s, int eye) { return s.pa[eye] < 0; }

// A field that the sample carries: neither marked missing nor absent from
// the record.
bool present(float v) {
  return v != kMissing && v != static_cast<float>(NOT_RECORDED) &&
         std::isfinite(v);
}

// A packed field back as the 16-bit value it was, or -1 when it cannot be
// one.  Gaze and resolution fields were divided by the gaze prescaler when
// read; multiplying back lands within rounding of a whole number, so the
// value is taken to the nearest one.
int32_t unfoldScaled(float v, float prescaler) {
  if (!present(v)) return -1;
  const double u =
      std::floor(static_cast<double>(v) * prescaler + kPackOffset + 0.5);
  return u >= 0.0 && u <= kPackMax ? static_cast<int32_t>(u) : -1;
}

// A packed centre coordinate in 1/16 pixel, or -1 when it is out of range.
double unfoldCentre(float v) {
  if (!present(v)) return -1.0;
  const double u = static_cast<double>(v) + kPackOffset;
  return u >= 0.0 && u <= kPackMax ? u : -1.0;
}

// A packed centre in pixels from its 1/16 pixel field and the 1/256 pixel
// remainder (0..15) kept in a gaze word.
float packedCentre(double sixteenths, int32_t remainder) {
  return static_cast<float>((remainder + sixteenths * kSixteenth) *
                            kPerPixel256);
}

// The G and H words of the packed form: pupil (G) and CR (H) remainders
// in bits 4-7 (x) and 0-3 (y), pupil height (G) and width (H) in 8-15.
int32_t packedG(const FSAMPLE& s, int eye, const CameraSettings& cam) {
  return unfoldScaled(s.gx[eye], cam.gazePrescaler);
}
int32_t packedH(const FSAMPLE& s, int eye, const CameraSettings& cam) {
  return unfoldScaled(s.gy[eye], cam.gazePrescaler);
}

void setMissing(float rv[2]) { rv[0] = rv[1] = kMissing; }

// An area kept as a signed 16-bit word; a negative one is no area.
UINT32 wordArea(INT16 w) { return w > 0 ? static_cast<UINT32>(w) : 0; }

// (low byte, signed high byte) of a word: a width and a height.
void byteSizes(INT16 w, UINT32 rv[2]) {
  const auto bits = static_cast<uint16_t>(w);
  rv[0] = bits & 0xFFu;
  rv[1] =
      static_cast<UINT32>(static_cast<int32_t>(static_cast<int8_t>(bits >> 8)));
}

// Window-form centre: an offset from the window centre, which lies at the
// window position plus half the window.
void windowCentre(const FSAMPLE& s, INT16 dx, INT16 dy,
                  const CameraSettings& cam, float rv[2]) {
  const float left = static_cast<float>(cam.windowWidth) * 0.5f +
                     static_cast<float>((s.input & 0x1FF) * 4);
  const float top = static_cast<float>((s.input >> 9) * 8) +
                    static_cast<float>(cam.windowHeight) * 0.5f;
  rv[0] = static_cast<float>(dx / kWindowUnits + left);
  rv[1] = static_cast<float>(top + dy / kWindowUnits);
}

// Packed centre from its two 1/16 pixel fields and the word that holds its
// remainders.
void packedCentreOf(float fx, float fy, int32_t word, float rv[2]) {
  const double x = unfoldCentre(fx), y = unfoldCentre(fy);
  if (x < 0 || y < 0 || word < 0) return setMissing(rv);
  rv[0] = packedCentre(x, (word >> 4) & 0xF);
  rv[1] = packedCentre(y, word & 0xF);
}

bool isCr2Type(const FSAMPLE& s) { return s.htype == 196 || s.htype == 200; }

// The second CR of the right eye has its own words in the 200 layout.
int cr2Base(const FSAMPLE& s, int eye) {
  return s.htype == 200 && eye == 1 ? 4 : 0;
}

bool validEye(int eye) { return eye == 0 || eye == 1; }

// The pupil's overlap with the CR disc: above 0 when they overlap, up to 1
// when the pupil lies wholly within reach of the disc.
float overlap(double pupilRadius, float px, float py, float cx, float cy,
              float reach) {
  const float d = static_cast<float>(std::hypot(px - cx, py - cy));
  return static_cast<float>(((pupilRadius - (d - reach)) * 0.5) / reach);
}

constexpr double kPi = 3.14159;

}  // namespace

CameraSettings cameraSettingsAt(QVRFile* file, UINT32 time) {
  CameraSettings cam;
  if (file == nullptr) return cam;
  cam.gazePrescaler = file->getGazePrescaler(time);
  file->getWindowSize(time, cam.windowWidth, cam.windowHeight);
  return cam;
}

UINT32 pupilArea(const FSAMPLE& s, int eye) {
  const float pa = s.pa[eye];
  if (!isPacked(s, eye)) return wordArea(s.hdata[4]);
  if (pa <= -kPackOffset) return 0;  // no pupil
  return static_cast<UINT32>(pa + kPackOffset);
}

void rawPupil(const FSAMPLE& s, int eye, const CameraSettings& cam,
              float rv[2]) {
  if (pupilArea(s, eye) == 0) return setMissing(rv);
  if (!isPacked(s, eye))
    return windowCentre(s, s.hdata[0], s.hdata[1], cam, rv);
  packedCentreOf(s.px[eye], s.py[eye], packedG(s, eye, cam), rv);
}

UINT32 crArea(const FSAMPLE& s, int eye, const CameraSettings& cam) {
  if (!isPacked(s, eye)) return wordArea(s.hdata[5]);
  const float r = eye == 0 ? s.rx : s.ry;
  if (!present(r)) return 0;
  const double a = std::floor(static_cast<double>(r) * cam.gazePrescaler + 0.5);
  return a > 0.0 && a <= kPackMax ? static_cast<UINT32>(a) : 0;
}

void rawCr(const FSAMPLE& s, int eye, const CameraSettings& cam, float rv[2]) {
  if (crArea(s, eye, cam) == 0) return setMissing(rv);
  if (!isPacked(s, eye))
    return windowCentre(s, s.hdata[2], s.hdata[3], cam, rv);
  packedCentreOf(s.hx[eye], s.hy[eye], packedH(s, eye, cam), rv);
}

UINT32 cr2Area(const FSAMPLE& s, int eye) {
  if (!isPacked(s, eye) || !isCr2Type(s)) return 0;
  return wordArea(s.hdata[cr2Base(s, eye) + 3]);
}

void rawCr2(const FSAMPLE& s, int eye, float rv[2]) {
  if (cr2Area(s, eye) == 0) return setMissing(rv);
  const int b = cr2Base(s, eye);
  const auto remainders = static_cast<uint16_t>(s.hdata[b + 2]);
  const int xPart = static_cast<int8_t>(remainders >> 8);
  const int yPart = remainders & 0xFF;
  rv[0] = static_cast<float>(s.hdata[b] + xPart / 256.0);
  rv[1] = static_cast<float>(s.hdata[b + 1] + yPart / 256.0);
}

void pupilDimension(const FSAMPLE& s, int eye, const CameraSettings& cam,
                    UINT32 rv[2]) {
  if (pupilArea(s, eye) == 0) {
    rv[0] = rv[1] = 0;
    return;
  }
  if (!isPacked(s, eye)) return byteSizes(s.hdata[6], rv);
  const int32_t g = packedG(s, eye, cam), h = packedH(s, eye, cam);
  if (g < 0 || h < 0) {
    rv[0] = rv[1] = kNoSize;
    return;
  }
  rv[0] = static_cast<UINT32>((h >> 8) & 0xFF);
  rv[1] = static_cast<UINT32>((g >> 8) & 0xFF);
}

void crDimension(const FSAMPLE& s, UINT32 rv[2]) {
  if (s.htype == 200) {
    rv[0] = rv[1] = kNoSize;  // that layout keeps the second CR there
    return;
  }
  byteSizes(s.hdata[7], rv);
}

void windowPosition(const FSAMPLE& s, const CameraSettings& cam, UINT32 rv[2]) {
  const float x = static_cast<float>(cam.windowWidth) * 0.5f +
                  static_cast<float>((s.input & 0x1FF) * 4);
  const float y = static_cast<float>((s.input >> 9) * 8) +
                  static_cast<float>(cam.windowHeight) * 0.5f;
  rv[0] = static_cast<UINT32>(static_cast<int32_t>(x));
  rv[1] = static_cast<UINT32>(static_cast<int32_t>(y));
}

void pupilMinusCr(const FSAMPLE& s, int eye, const CameraSettings& cam,
                  float rv[2]) {
  float p[2], c[2];
  rawPupil(s, eye, cam, p);
  rawCr(s, eye, cam, c);
  // Without both centres there is no difference to tell.
  if (p[0] == kMissing || p[1] == kMissing || c[0] == kMissing ||
      c[1] == kMissing)
    return setMissing(rv);
  UINT32 pa = pupilArea(s, eye);
  do_pupil_cr_fixup(&p[0], &p[1], &pa, c[0], c[1],
                    static_cast<float>(crArea(s, eye, cam)), 3.0f, 5);
  // The CR moves slightly less than the pupil with the eye.
  constexpr float kCrGain = 1.02f;
  rv[0] = p[0] - c[0] * kCrGain;
  rv[1] = p[1] - kCrGain * c[1];
}

void do_pupil_cr_fixup(float* ppx, float* ppy, UINT32* ppa, float cx, float cy,
                       float ca, float expand, int passes) {
  const float px = *ppx, py = *ppy;
  const UINT32 pa = *ppa;
  if (pa < 1 || !(ca >= 1) || !present(px) || !present(py) || !present(cx) ||
      !present(cy))
    return;
  const double rp = std::sqrt(pa / kPi);
  const double rc = std::sqrt(ca / kPi);
  const float reach = static_cast<float>(rc + expand);
  if (!(reach > 0) || !std::isfinite(reach)) return;
  const float discArea = static_cast<float>(reach * reach * kPi);
  // The pupil and the CR disc as one combined disc.
  const float paf = static_cast<float>(pa) + discArea;
  const float pxf = (cx * discArea + px * static_cast<float>(pa)) / paf;
  const float pyf = (discArea * cy + py * static_cast<float>(pa)) / paf;

  float f = overlap(rp, px, py, cx, cy, reach);
  if (!(f >= 0)) return;
  float pxe, pye, pae;
  auto blend = [&] {
    const float w = f < 1.0f ? f : 1.0f, u = 1.0f - w;
    pxe = px * u + pxf * w;
    pye = pyf * w + py * u;
    pae = u * static_cast<float>(pa) + w * paf;
  };
  blend();
  while (passes >= 2 && f > 0) {
    f = overlap(std::sqrt(pae / kPi), pxe, pye, cx, cy, reach);
    if (!(f >= 0)) {
      pxe = px, pye = py, pae = static_cast<float>(pa);
      break;
    }
    --passes;
    blend();
  }
  *ppx = pxe;
  *ppy = pye;
  *ppa = pae < 4294967296.0f ? static_cast<UINT32>(pae) : pa;
}

// ---- Entry points ----

UINT32 uncorrectedPupilArea(const FSAMPLE* s, int eye) {
  return s != nullptr && validEye(eye) ? pupilArea(*s, eye) : 0;
}

int uncorrectedRawPupil(QVRFile* file, const FSAMPLE* s, int eye, float* rv) {
  if (s == nullptr || rv == nullptr || !validEye(eye)) return -1;
  rawPupil(*s, eye, cameraSettingsAt(file, s->time), rv);
  return 0;
}

UINT32 uncorrectedCrArea(QVRFile* file, const FSAMPLE* s, int eye) {
  if (s == nullptr || !validEye(eye)) return 0;
  return crArea(*s, eye, cameraSettingsAt(file, s->time));
}

int uncorrectedRawCr(QVRFile* file, const FSAMPLE* s, int eye, float* rv) {
  if (s == nullptr || rv == nullptr || !validEye(eye)) return -1;
  rawCr(*s, eye, cameraSettingsAt(file, s->time), rv);
  return 0;
}

UINT32 uncorrectedCr2Area(const FSAMPLE* s, int eye) {
  return s != nullptr && validEye(eye) ? cr2Area(*s, eye) : 0;
}

int uncorrectedRawCr2(const FSAMPLE* s, int eye, float* rv) {
  if (s == nullptr || rv == nullptr || !validEye(eye)) return -1;
  rawCr2(*s, eye, rv);
  return 0;
}

int samplePupilDimension(QVRFile* file, const FSAMPLE* s, int eye, UINT32* rv) {
  if (s == nullptr || rv == nullptr || !validEye(eye)) return -1;
  pupilDimension(*s, eye, cameraSettingsAt(file, s->time), rv);
  return 0;
}

int sampleCrDimension(const FSAMPLE* s, UINT32* rv) {
  if (s == nullptr || rv == nullptr) return -1;
  crDimension(*s, rv);
  return 0;
}

int sampleWindowPosition(QVRFile* file, const FSAMPLE* s, UINT32* rv) {
  if (s == nullptr || rv == nullptr) return -1;
  windowPosition(*s, cameraSettingsAt(file, s->time), rv);
  return 0;
}

int samplePupilMinusCr(QVRFile* file, const FSAMPLE* s, int eye, float* rv) {
  if (s == nullptr || rv == nullptr || !validEye(eye)) return -1;
  pupilMinusCr(*s, eye, cameraSettingsAt(file, s->time), rv);
  return 0;
}

}  // namespace qvr
