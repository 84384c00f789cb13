// Event and message lines.  Nothing is written yet: every event counts as
// not selected.
#include "event_writer.h"

int print_event(FEVENT*, unsigned int) { return 1; }
