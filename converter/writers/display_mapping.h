// Mapping of display positions into the tracker's display area, driven by
// the "DISPLAY_COORDS" and "DISPLAY_AREA_COORDS" messages.
#ifndef QVR2ASC_DISPLAY_MAPPING_H
#define QVR2ASC_DISPLAY_MAPPING_H

#include "qvr_records.h"

namespace qvr2asc {

// What the messages gave, MISSING_VALUE until they give it.  The values
// belong to the run: a file's messages stay in force for the files
// converted after it until new messages replace them.
struct DisplayArea {
  // Edges of the tracker area ("DISPLAY_AREA_COORDS").
  float trackerLeft = MISSING_VALUE;
  float trackerTop = MISSING_VALUE;
  float trackerRight = MISSING_VALUE;
  float trackerBottom = MISSING_VALUE;
  // Display size in pixels ("DISPLAY_COORDS").
  float displayWidth = MISSING_VALUE;
  float displayHeight = MISSING_VALUE;
};

// Read the display size / the tracker area from the four integers (left,
// top, right, bottom) that follow the word "DISPLAY_COORDS" /
// "DISPLAY_AREA_COORDS" in a message text.  A message without four numbers
// there, or a display without width or height, makes the values missing
// again, which switches the mapping off.  A null text changes nothing.
void parseDisplayCoords(DisplayArea& area, const char* text);
void parseDisplayAreaCoords(DisplayArea& area, const char* text);

// Map a position or a resolution (pixels per degree) from the display into
// the widened tracker area.  Identity without "-SCENECAM"/"-gazemap", for
// MISSING_VALUE, and while a display or area value is missing.
float getMappedX(const DisplayArea& area, float v);
float getMappedY(const DisplayArea& area, float v);
float getMappedPPDX(const DisplayArea& area, float v);
float getMappedPPDY(const DisplayArea& area, float v);

}  // namespace qvr2asc

#endif
