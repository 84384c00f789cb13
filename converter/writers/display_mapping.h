// Mapping of display positions into the tracker's display area, driven by
// the "DISPLAY_COORDS" and "DISPLAY_AREA_COORDS" messages.
#ifndef QVR2ASC_DISPLAY_MAPPING_H
#define QVR2ASC_DISPLAY_MAPPING_H

namespace qvr2asc {

// Read the display size / the tracker area from the four integers (left,
// top, right, bottom) that follow the word "DISPLAY_COORDS" /
// "DISPLAY_AREA_COORDS" in a message text.  A message without four numbers
// there, or a display without width or height, makes the values missing
// again, which switches the mapping off.  A null text changes nothing.
void parseDisplayCoords(const char* text);
void parseDisplayAreaCoords(const char* text);

// Map a position or a resolution (pixels per degree) from the display into
// the widened tracker area.  Identity without "-SCENECAM"/"-gazemap", for
// MISSING_VALUE, and while a display or area value is missing.
float getMappedX(float v);
float getMappedY(float v);
float getMappedPPDX(float v);
float getMappedPPDY(float v);

}  // namespace qvr2asc

#endif
