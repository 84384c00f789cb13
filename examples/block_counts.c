/*
 * A client of the installed reader library: opens a recording, walks all of
 * its items and prints how many samples, events and messages each recording
 * block holds.
 *
 *   block_counts recording.qvr
 *
 * One line per block: its number, start time, and the three counts, tab
 * separated.  Items outside every block are counted on a last line.
 */
#include <stdio.h>

#include "qvr.h"

struct counts {
  unsigned long samples;
  unsigned long events;
  unsigned long messages;
};

static void count_item(struct counts* c, int type) {
  if (type == ITEM_SAMPLE) {
    c->samples++;
  } else if (type == ITEM_MESSAGE) {
    c->messages++;
  } else if (ITEM_IN_GROUP(type, ITEM_EVENT_CODES)) {
    c->events++;
  }
}

static void print_counts(const char* label, unsigned long start,
                         const struct counts* c) {
  printf("%s\t%lu\t%lu\t%lu\t%lu\n", label, start, c->samples, c->events,
         c->messages);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <recording.qvr>\n", argv[0]);
    return 2;
  }
  /* No consistency pass; events and samples indexed. */
  int rv = 0;
  QVRFILE* file = qvr_open_file(argv[1], 0, 1, 1, &rv);
  if (file == NULL) {
    /* The library has logged the reason. */
    return 1;
  }

  struct counts block = {0, 0, 0};
  struct counts outside = {0, 0, 0};
  int in_block = 0;
  int blocks = 0;
  unsigned long start = 0;
  char label[16];

  printf("block\tstart\tsamples\tevents\tmessages\n");
  int type;
  while ((type = qvr_get_next_data(file)) != ITEM_NONE) {
    if (type == ITEM_RECORDING) {
      const RECORDINGS* rec = qvr_get_recording_data(file);
      if (rec == NULL) continue; /* unreadable: already logged */
      if (rec->state == 1) {
        in_block = 1;
        start = rec->time;
        block = (struct counts){0, 0, 0};
      } else if (in_block) {
        in_block = 0;
        snprintf(label, sizeof label, "%d", ++blocks);
        print_counts(label, start, &block);
      }
      continue;
    }
    count_item(in_block ? &block : &outside, type);
  }
  if (in_block) { /* a recording cut off before its block end */
    snprintf(label, sizeof label, "%d", ++blocks);
    print_counts(label, start, &block);
  }
  print_counts("outside", 0, &outside);

  qvr_close_file(file);
  return 0;
}
