/*
 * Tests the declared kinds in fallback order, starting from the preferred one.
 */
#include "position_kinds.h"

namespace qvr2asc::model {

int choose_sample_kind(int preferred, UINT16 sflags) {
  bool gaze = (sflags & SAMPLE_GAZEXY) != 0;
  bool href = (sflags & SAMPLE_HREFXY) != 0;
  bool raw = (sflags & SAMPLE_PUPILXY) != 0;
  if (!gaze && !href && !raw) return preferred;
  if (preferred == kRawPupil) return raw ? kRawPupil : gaze ? kGaze : kHref;
  if (preferred == kHref) return href ? kHref : gaze ? kGaze : kRawPupil;
  // Reached for kGaze and for any unlisted preference, which is treated as gaze.
  return gaze ? kGaze : href ? kHref : kRawPupil;
}

}  // namespace qvr2asc::model
