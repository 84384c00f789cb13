// Mapping of display positions into the tracker's display area, driven by
// the "DISPLAY_COORDS" and "DISPLAY_AREA_COORDS" messages.
#ifndef QVR2ASC_DISPLAY_MAPPING_H
#define QVR2ASC_DISPLAY_MAPPING_H

// Read the display size / the tracker area from a message text.
void parseDisplayCoords(const char* text);
void parseDisplayAreaCoords(const char* text);

// Map a position or a resolution (pixels per degree); identity while the
// mapping is off.
float getMappedX(float v);
float getMappedY(float v);
float getMappedPPDX(float v);
float getMappedPPDY(float v);

#endif
