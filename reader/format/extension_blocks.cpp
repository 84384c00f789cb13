// Extension blocks of a sample record (content bit 0x0008): head and
// eye-in-head data of head-tracking recordings and the pupil ellipse.  Each
// block is a length byte L, a kind byte K and L payload bytes; a length of
// 0 ends the run.  Blocks of other forms are skipped by their length.
#include "item_decoder.h"
#include "qvr_format.h"

namespace qvr {

namespace {

constexpr double kHeadRotationScale = 182.0;  // words per degree
constexpr double kHeadPositionScale = 10.0;   // words per mm

bool present(float v) { return v != MISSING_VALUE; }

}  // namespace

void ItemDecoder::readExtensionBlocks(FSAMPLE* s) {
  using namespace qvrfmt;
  for (uint8_t len = file->getByte(); len != 0; len = file->getByte()) {
    const uint8_t kind = file->getByte();
    if (len == kExtHeadWordsLen && kind == kExtHeadWordsKind) {
      s->unused_headInSpaceX[0] = gazeWord();
      s->unused_headInSpaceX[1] = gazeWord();
      s->headInSpaceX = gazeWord();
      s->unused_headInSpaceY[0] = gazeWord();
      s->unused_headInSpaceY[1] = gazeWord();
      s->headInSpaceY = gazeWord();
      for (int i = 0; i < 3; ++i) s->eyeInHeadX[i] = gazeWord();
      for (int i = 0; i < 3; ++i) s->eyeInHeadY[i] = gazeWord();
      // The head pose itself travels in the head data words.
      s->headMarkerFlags = static_cast<UINT32>(
          ((s->hdata[7] & 0x7F) << 16) + static_cast<int32_t>(s->hdata[6]));
      for (int i = 0; i < 3; ++i) {
        s->headRotation[i] =
            static_cast<float>(s->hdata[i] / kHeadRotationScale);
        s->headPosition[i] =
            static_cast<float>(s->hdata[3 + i] / kHeadPositionScale);
      }
    } else if (len == kExtHeadFloatsLen && kind == kExtHeadFloatsKind) {
      s->unused_headInSpaceX[0] = file->getFloat();
      s->unused_headInSpaceX[1] = file->getFloat();
      s->headInSpaceX = file->getFloat();
      s->unused_headInSpaceY[0] = file->getFloat();
      s->unused_headInSpaceY[1] = file->getFloat();
      s->headInSpaceY = file->getFloat();
      for (int i = 0; i < 3; ++i) s->eyeInHeadX[i] = file->getFloat();
      for (int i = 0; i < 3; ++i) s->eyeInHeadY[i] = file->getFloat();
      s->headMarkerFlags = static_cast<UINT32>(file->getInt());
      for (int i = 0; i < 3; ++i) s->headRotation[i] = file->getFloat();
      for (int i = 0; i < 3; ++i) s->headPosition[i] = file->getFloat();
      s->gx[0] = file->getFloat();
      s->gy[0] = file->getFloat();
      s->gx[1] = file->getFloat();
      s->gy[1] = file->getFloat();
    } else if (len == kExtEllipseLen && kind == kExtEllipseKind) {
      s->hrgx = file->getFloat();
      s->hrgy = file->getFloat();
      s->ergx = file->getFloat();
      s->ergy = file->getFloat();
      readEllipse(s);
    } else if (len == kExtEllipseResLen && kind == kExtEllipseResKind) {
      s->hrgx = file->getFloat();
      s->hrgy = file->getFloat();
      float x[3], y[3];
      for (float& v : x) v = file->getFloat();
      for (float& v : y) v = file->getFloat();
      // The first candidate pair with both values present wins.
      s->ergx = s->ergy = static_cast<float>(NOT_RECORDED);
      for (int c : {2, 0, 1}) {
        if (present(x[c]) && present(y[c])) {
          s->ergx = x[c];
          s->ergy = y[c];
          break;
        }
      }
      readEllipse(s);
    } else {
      unsigned char scratch[256];
      file->getData(scratch, len);
    }
  }
}

void ItemDecoder::readEllipse(FSAMPLE* s) {
  for (int e = 0; e < 2; ++e) {
    s->ex[e] = file->getFloat();
    s->ey[e] = file->getFloat();
    s->emajor[e] = file->getFloat();
    s->eminor[e] = file->getFloat();
    s->eangle[e] = file->getFloat();
  }
}

}  // namespace qvr
