/* A plain C client of the merged stream: compiled as C and linked against
 * the library, it walks a recording opened with its message log through
 * the C interface, as a client program would. */
#include <stdio.h>

#include "qvr.h"

/* Appends one line per element from the current position to the end of
 * the stream: "MSG <time> <text>" for messages (of the recording or of its
 * message log alike), "SAMPLE <time>", "REC <time>" for block boundaries,
 * "<type> <time>" for any other item, "? <type>" for an element without a
 * record.  Returns the number of elements. */
int merged_walk_from_c(QVRFILE* ef, char* out, int size) {
  int n = 0, used = 0;
  int type;
  out[0] = '\0';
  while ((type = qvr_get_next_data(ef)) != ITEM_NONE) {
    char line[400];
    ALLF_DATA* d = qvr_get_float_data(ef);
    ++n;
    if (d == NULL) {
      snprintf(line, sizeof line, "? %d\n", type);
    } else if (type == ITEM_MESSAGE) {
      FEVENT* ev = qvr_get_event_data(ef);
      snprintf(line, sizeof line, "MSG %u %s\n", (unsigned)ev->sttime,
               ev->message != NULL ? &ev->message->c : "(none)");
    } else if (type == ITEM_SAMPLE) {
      snprintf(line, sizeof line, "SAMPLE %u\n",
               (unsigned)qvr_get_sample_data(ef)->time);
    } else if (type == ITEM_RECORDING) {
      snprintf(line, sizeof line, "REC %u\n",
               (unsigned)qvr_get_recording_data(ef)->time);
    } else {
      snprintf(line, sizeof line, "%d %u\n", type, (unsigned)d->fe.sttime);
    }
    used += snprintf(out + used, (size_t)(size - used), "%s", line);
    if (used >= size) return -1;
  }
  return n;
}
