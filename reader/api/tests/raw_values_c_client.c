/* A plain C client of the raw value functions: compiled as C and linked
 * against the library, so that their C names and records stay usable from
 * C.  Collects what the functions give for one eye of a sample. */
#include "qvr.h"

int raw_values_from_c(QVRFILE* ef, FSAMPLE* s, int eye, float centres[6],
                      UINT32 sizes[8]) {
  int failed = 0;
  failed |= qvr_get_uncorrected_raw_pupil(ef, s, eye, centres);
  failed |= qvr_get_uncorrected_raw_cr(ef, s, eye, centres + 2);
  failed |= qvr_get_pupil_cr(ef, s, eye, centres + 4);
  sizes[0] = qvr_get_uncorrected_pupil_area(ef, s, eye);
  sizes[1] = qvr_get_uncorrected_cr_area(ef, s, eye);
  failed |= qvr_get_pupil_dimension(ef, s, eye, sizes + 2);
  failed |= qvr_get_cr_dimension(ef, s, sizes + 4);
  failed |= qvr_get_window_position(ef, s, sizes + 6);
  return failed;
}
