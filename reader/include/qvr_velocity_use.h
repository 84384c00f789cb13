/*
 * Which sample velocities the reader computes: a switch of the library for
 * clients that print only some of them (the converter shows at most one
 * pair per eye, and none without its velocity option).
 *
 * Every delivered sample normally gets all twelve velocity pairs of the
 * sample record, each a window computation over its queued neighbours; that
 * is most of the cost of reading a sample.  A client that never calls
 * qvr_set_velocity_use gets all of them, as the C interface documents.
 */
#ifndef QVR_VELOCITY_USE_H
#define QVR_VELOCITY_USE_H

#include "qvr_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One bit per pair of FSAMPLE velocity fields. */
#define QVR_VELOCITY_GAZE 0x01      /* gxvel, gyvel */
#define QVR_VELOCITY_HREF 0x02      /* hxvel, hyvel */
#define QVR_VELOCITY_RAW 0x04       /* rxvel, ryvel */
#define QVR_VELOCITY_FAST_GAZE 0x08 /* fgxvel, fgyvel */
#define QVR_VELOCITY_FAST_HREF 0x10 /* fhxvel, fhyvel */
#define QVR_VELOCITY_FAST_RAW 0x20  /* frxvel, fryvel */
#define QVR_VELOCITY_ALL 0x3F

/* Samples of `ef` delivered from now on get only the velocity pairs named
 * in `use` (QVR_VELOCITY_* bits; other bits are ignored).  The fields of the
 * pairs left out are not computed: they hold what the record had when it
 * was read (NOT_RECORDED, or MISSING_VALUE for a sample made for a gap).
 * Returns 0, or -1 for a null handle. */
int qvr_set_velocity_use(QVRFILE* ef, int use);

#ifdef __cplusplus
}
#endif

#endif /* QVR_VELOCITY_USE_H */
