// Inflation of the compressed item stream of a "... ZIP" recording.
#pragma once

#include <cstdio>

// Inflates the zlib stream that starts at the current position of `source`
// into `dest`.  Returns 0 at the end of the compressed data, -1 on a read or
// write error, or the zlib error code.  Whatever was inflated before a
// failure has been written to `dest`.
int do_uncompress(FILE* source, FILE* dest);
