// What a read asks for, in the terms of the converter's command line: each
// field corresponds to one of its options, so that a read returns the values
// the converter writes with the matching options.
#ifndef QVR_PYTHON_READ_OPTIONS_H
#define QVR_PYTHON_READ_OPTIONS_H

#include "position_kinds.h"

namespace qvrpy {

// Position kinds as the block records code them.
using qvr2asc::model::kGaze;
using qvr2asc::model::kHref;
using qvr2asc::model::kRawPupil;

struct ReadOptions {
  bool samples = true;       // "-e" turns them off
  bool events = true;        // "-s" turns events and messages off
  bool velocity = false;     // "-vel"
  bool resolution = false;   // "-res"
  bool left = true;          // "-r" keeps only the right eye
  bool right = true;         // "-l" keeps only the left eye
  int sample_kind = kGaze;   // "-sg", "-sh", "-sp": the preferred kind
  bool failsafe = false;     // "-failsafe"
  bool repair = true;        // "-z" turns the repairs off
  bool message_log = false;  // "-logmsg"
};

}  // namespace qvrpy

#endif
