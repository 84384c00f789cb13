/* The public header must stay usable from C: this file only has to compile. */
#include <stddef.h>

#include "qvr.h"

_Static_assert(sizeof(ALLF_DATA) == 322, "ALLF_DATA is 322 bytes in C too");
_Static_assert(offsetof(FSAMPLE, flags) == 180, "FSAMPLE.flags at 180 in C");

int qvr_public_header_compiles_as_c(void) { return ITEM_SAMPLE; }
